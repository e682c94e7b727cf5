// The names of a run's output and temporary files, in the current directory.
#pragma once
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/result.h"

// The animation of FLI output.
inline constexpr const char* kFliName = "MORPH.FLI";

// "MORPH" + three-digit frame number + "." + TGA, GIF or, for FLI output,
// TFM: the temporary frame the animation is made from.
std::string FrameName(int a, OutputFormat format);

// The files a run of `frames` in `format` leaves in the current directory.
std::vector<std::string> OutputNames(OutputFormat format, const FrameSettings& frames);

// Refuses a run one of whose outputs is the same file (the same device and
// inode) as one of `inputs`: it would be overwritten by the run that reads it.
Result CheckInputsAreNotOutputs(const std::vector<std::string>& inputs, OutputFormat format,
                                const FrameSettings& frames);

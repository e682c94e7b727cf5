// The names of a run's output and temporary files, in the current directory.
#pragma once
#include <string>

#include "core/matrix.h"

// The animation of FLI output.
inline constexpr const char* kFliName = "MORPH.FLI";

// "MORPH" + three-digit frame number + "." + TGA, GIF or, for FLI output,
// TFM: the temporary frame the animation is made from.
std::string FrameName(int a, OutputFormat format);

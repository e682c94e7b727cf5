// The names of a run's output and temporary files, in the current directory.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/matrix.h"

namespace core {

// The animation of FLI output.
inline constexpr const char* kFliName = "MORPH.FLI";
// The animation of animated GIF output.
inline constexpr const char* kAnimatedGifName = "MORPH.GIF";

// Whether a run in `format` makes one animation, from temporary frames
// collected once every frame is rendered.
inline bool IsAnimation(OutputFormat format) {
    return format == OutputFormat::Fli || format == OutputFormat::AnimatedGif;
}
// The animation a run in `format` makes (IsAnimation).
inline const char* AnimationName(OutputFormat format) {
    return format == OutputFormat::AnimatedGif ? kAnimatedGifName : kFliName;
}

// "MORPH" + three-digit frame number + "." + TGA, GIF or, for an animation,
// TFM: the temporary frame the animation is made from.
std::string FrameName(int a, OutputFormat format);

// The files a run of `frames` in `format` leaves in the current directory.
std::vector<std::string> OutputNames(OutputFormat format, const FrameSettings& frames);

// Refuses a run one of whose `outputs` (DOS or host names, each a file the
// run writes) is the same file (pc::dos_same_file: however it is spelled,
// in whatever case, through a link) as one of `inputs`: it would be
// overwritten by the run that reads it. The failure names the output as
// given (its file) and the input. Each name is looked up once and each
// folder listed once for all the names in it, so a run of thousands of
// frames costs as many look-ups, not a listing for each.
base::Result CheckInputsAreNotOutputs(const std::vector<std::string>& inputs,
                                      const std::vector<std::string>& outputs);

// The same for the files a run of `frames` in `format` leaves in the
// current directory (OutputNames).
base::Result CheckInputsAreNotOutputs(const std::vector<std::string>& inputs, OutputFormat format,
                                      const FrameSettings& frames);

// The names in order, frames that follow each other as a range
// ("MORPH003.TGA to MORPH025.TGA, MORPH030.TGA"), as many as `room`
// characters hold, then how many more there are ("... and 4 more").
std::string FrameNameRanges(const std::vector<std::string>& names, size_t room = std::string::npos);

}  // namespace core

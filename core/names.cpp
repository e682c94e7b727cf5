/*
 * Names a run's frame and animation files, refuses a run whose outputs are input files by
 * comparing file identities, and shortens long name lists for messages by joining consecutive
 * frame numbers into ranges.
 */
#include "core/names.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "pc/dosfs.h"

using namespace base;

namespace core {

std::string FrameName(int a, OutputFormat format) {
    // Gif gives GIF; Fli and AnimatedGif give TFM; Tga gives TGA.
    const char* ext = format == OutputFormat::Gif ? "GIF" : IsAnimation(format) ? "TFM" : "TGA";
    char name[16];
    // Frame 7 gives MORPH007, and a % 1000 keeps three digits before the dot.
    std::snprintf(name, sizeof name, "MORPH%03d.%s", a % 1000, ext);
    return name;
}

std::vector<std::string> OutputNames(OutputFormat format, const FrameSettings& frames) {
    if (IsAnimation(format)) return {AnimationName(format)};
    std::vector<std::string> names;
    for (int a = frames.start; a <= frames.end; ++a) names.push_back(FrameName(a, format));
    return names;
}

Result CheckInputsAreNotOutputs(const std::vector<std::string>& inputs,
                                const std::vector<std::string>& outputs) {
    // Most outputs do not exist yet: the folder is listed once for all of
    // them, and each output is looked up once for all inputs.
    const pc::CaseBlindListings listings;
    std::vector<std::pair<std::string, pc::FileIdentity>> found;
    // Outputs are looked up only once an input with an identity turns up, so inputs without one
    // cost no output look-ups.
    bool looked = false;
    for (const std::string& input : inputs) {
        const std::optional<pc::FileIdentity> in = pc::dos_file_identity(input);
        if (!in) continue;
        if (!looked) {
            looked = true;
            for (const std::string& output : outputs)
                if (const std::optional<pc::FileIdentity> out = pc::dos_file_identity(output))
                    found.emplace_back(output, *out);
        }
        // The first output sharing an input's identity ends the check, and the reason's wording
        // tells whether both were named alike.
        for (const auto& [output, out] : found) {
            if (*in == out)
                return Result::Fail(Failure::Refused, output + " is " + input + ".", Access::Write, output,
                                    output == input ? std::string("It is an input of this run")
                                                    : "It is the input " + input + " of this run");
        }
    }
    return Result::Ok();
}

Result CheckInputsAreNotOutputs(const std::vector<std::string>& inputs, OutputFormat format,
                                const FrameSettings& frames) {
    return CheckInputsAreNotOutputs(inputs, OutputNames(format, frames));
}

namespace {

// The frame number of a name MORPHnnn.EXT, or -1.
int FrameNumberOf(const std::string& name) {
    // Exactly twelve characters with the dot ninth, as FrameName writes them.
    if (name.size() != 12 || name.compare(0, 5, "MORPH") != 0 || name[8] != '.') return -1;
    int n = 0;
    for (int i = 5; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

std::string FrameNameRanges(const std::vector<std::string>& names, size_t room) {
    std::string out;
    for (size_t i = 0; i < names.size();) {
        size_t j = i;
        // MORPH003.TGA, MORPH004.TGA and MORPH005.TGA take j from i to i + 2 and give
        // "MORPH003.TGA to MORPH005.TGA"; two in a row join with ", ", and a change of extension
        // ends a range.
        while (j + 1 < names.size() && FrameNumberOf(names[i]) >= 0 &&
               FrameNumberOf(names[j + 1]) == FrameNumberOf(names[j]) + 1 &&
               names[j + 1].substr(8) == names[i].substr(8))
            ++j;
        std::string piece = names[i];
        if (j > i) piece += (j == i + 1 ? ", " : " to ") + names[j];
        const std::string more = " and " + std::to_string(names.size() - i) + " more";
        const std::string joined = out.empty() ? piece : out + ", " + piece;
        // The last piece needs no room for a count after it.
        if (joined.size() > (j + 1 == names.size() ? room : room - std::min(room, more.size())) &&
            !out.empty())
            return out + more;
        out = joined;
        i = j + 1;
    }
    return out;
}

}  // namespace core

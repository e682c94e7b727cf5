#include "core/names.h"

#include <sys/stat.h>

#include <cstdio>

#include "pc/dosfs.h"

std::string FrameName(int a, OutputFormat format) {
    const char* ext = format == OutputFormat::Gif ? "GIF" : IsAnimation(format) ? "TFM" : "TGA";
    char name[16];
    std::snprintf(name, sizeof name, "MORPH%03d.%s", a % 1000, ext);
    return name;
}

std::vector<std::string> OutputNames(OutputFormat format, const FrameSettings& frames) {
    if (IsAnimation(format)) return {AnimationName(format)};
    std::vector<std::string> names;
    for (int a = frames.start; a <= frames.end; ++a) names.push_back(FrameName(a, format));
    return names;
}

Result CheckInputsAreNotOutputs(const std::vector<std::string>& inputs, OutputFormat format,
                                const FrameSettings& frames) {
    for (const std::string& input : inputs) {
        std::string in_host;
        struct stat in_st;
        if (!pc::dos_resolve(input, in_host) || stat(in_host.c_str(), &in_st) != 0) continue;
        for (const std::string& output : OutputNames(format, frames)) {
            std::string out_host;
            struct stat out_st;
            if (!pc::dos_resolve(output, out_host) || stat(out_host.c_str(), &out_st) != 0) continue;
            if (in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino)
                return Result::Fail(output + " is " + input + ".", Access::Write, output,
                                    output == input ? std::string("It is an input of this run")
                                                    : "It is the input " + input + " of this run");
        }
    }
    return Result::Ok();
}

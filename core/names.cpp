#include "core/names.h"

#include <cstdio>

std::string FrameName(int a, OutputFormat format) {
    const char* ext = format == OutputFormat::Gif ? "GIF" : format == OutputFormat::Fli ? "TFM" : "TGA";
    char name[16];
    std::snprintf(name, sizeof name, "MORPH%03d.%s", a % 1000, ext);
    return name;
}

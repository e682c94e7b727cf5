// Other programs the tests check against, run as black boxes through the
// shell: ImageMagick, Pillow, ffmpeg and the like. A test whose tool is
// missing says which package brings it and is skipped.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace support {

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

inline bool HaveTool(const std::string& name) {
    return Shell("command -v " + name + " >/dev/null 2>&1") == 0;
}

// Debian's Pillow is the system interpreter's; another python3 earlier on
// the path may not have it.
inline std::string Python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

inline bool HavePillow() { return Shell(Python() + " -c 'import PIL' >/dev/null 2>&1") == 0; }

}  // namespace support

#define SKIP_UNLESS_INSTALLED(have, what, package)                          \
    if (!(have))                                                            \
    GTEST_SKIP() << what << " is not installed (Debian package " << package \
                 << "): this check against other tools did not run"

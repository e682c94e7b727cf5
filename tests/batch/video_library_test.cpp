// FFmpeg's libraries are loaded only when a video is written: a start of the
// program never pays for them, and without them only video runs fail.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The program under test, and the library preloaded by WithoutFfmpeg, whose dlopen sends any name
// starting "libav" to a path under /nonexistent/.
constexpr const char* kProgram = ZENTX_PROGRAM;
constexpr const char* kNoFfmpeg = NO_FFMPEG_LIBRARY;

// The editor's own size, which every format takes.
void WritePictures() {
    support::TgaOptions o;
    for (const char* name : {"first.tga", "second.tga"}) {
        support::WriteTga(
            name,
            [&](int x, int y) {
                // x and y are cast to uint8_t, so they wrap modulo 256 on a wider picture; the
                // third channel is 40 for first.tga and 200 for second.tga, so the two pictures
                // differ at every pixel.
                return support::Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                      static_cast<uint8_t>(name[0] == 'f' ? 40 : 200)};
            },
            o);
    }
}

support::ChildEnd RunProgram(std::vector<std::string> args) {
    // argv[0] is the program's own path, as a shell would give it.
    args.insert(args.begin(), kProgram);
    return support::RunChild(kProgram, args, {}, 120);
}

// Runs with every FFmpeg library missing, for as long as it lives.
// A sanitized program would refuse to start with a library loaded ahead of
// the sanitizer's runtime, so that check is turned off meanwhile.
class WithoutFfmpeg {
  public:
    // The old ASAN_OPTIONS is kept so the destructor can put it back.
    WithoutFfmpeg() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        saved_asan_ = asan ? asan : "";
        had_asan_ = asan != nullptr;
        // The flag is appended only after a colon when options were already set, e.g.
        // "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0"; with none set the
        // value is the flag alone.
        setenv("ASAN_OPTIONS", (saved_asan_ + (had_asan_ ? ":" : "") + "verify_asan_link_order=0").c_str(),
               1);
        setenv("LD_PRELOAD", kNoFfmpeg, 1);
    }
    ~WithoutFfmpeg() {
        unsetenv("LD_PRELOAD");
        // ASAN_OPTIONS goes back to its old value, or is removed if it was not set before.
        if (had_asan_)
            setenv("ASAN_OPTIONS", saved_asan_.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }
    // Copies are deleted so the environment is restored once, by the one object that changed it.
    WithoutFfmpeg(const WithoutFfmpeg&) = delete;
    WithoutFfmpeg& operator=(const WithoutFfmpeg&) = delete;

  private:
    std::string saved_asan_;
    bool had_asan_ = false;
};

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted before two listings are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

using VideoLibrary = support::ScratchDirTest;

TEST_F(VideoLibrary, TheProgramStartsWithoutLoadingFfmpeg) {
    // What the loader brings in before main: the libraries ldd would list.
    std::string listed;
    // With LD_TRACE_LOADED_OBJECTS=1 the glibc loader prints the libraries it would load and exits
    // without running main.
    FILE* p = popen(("LD_TRACE_LOADED_OBJECTS=1 " + std::string(kProgram)).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, p)) > 0;) listed.append(buffer, got);
    ASSERT_EQ(pclose(p), 0);
    // libc must be listed, so an empty or failed listing cannot pass the checks below.
    ASSERT_NE(listed.find("libc.so"), std::string::npos) << listed;
    for (const char* lib : {"libavcodec", "libavformat", "libavutil", "libSDL2"})
        EXPECT_EQ(listed.find(lib), std::string::npos) << lib << " in\n" << listed;
}

TEST_F(VideoLibrary, WithoutFfmpegAVideoRunFailsInOneLineAndOthersWork) {
    WritePictures();
    const WithoutFfmpeg missing;
    struct Case {
        const char* format;
        const char* name;
    };
    for (const Case& c : {Case{"mp4", "MORPH.MP4"}, Case{"webm", "MORPH.WEBM"}}) {
        // An old file stands under the output name, to show that a failed video run leaves it as
        // it was.
        support::WriteFile(c.name, std::vector<uint8_t>{'o', 'l', 'd'});
        const std::vector<std::string> before = Names();
        const support::ChildEnd end = RunProgram(
            {"--render", "--size", "32x24", "--total", "3", "--format", c.format, "first.tga", "second.tga"});
        ASSERT_TRUE(end.exited) << c.format;
        EXPECT_EQ(end.code, 1) << c.format;
        // The message must begin with the loader's error for the redirected libavutil path, so
        // libavutil is the first FFmpeg library the program tries; the version after ".so." is not
        // checked.
        const std::string start =
            std::string("ZENTX: Cannot write ") + c.name + ": cannot load FFmpeg (/nonexistent/libavutil.so.";
        EXPECT_EQ(end.err.rfind(start, 0), 0u) << end.err;
        // Exactly one line: the only newline is the last character.
        EXPECT_EQ(end.err.find('\n'), end.err.size() - 1) << end.err;
        EXPECT_EQ(support::ReadFile(c.name), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.format;
        // No file is made or left behind by the failed run, temporary files included.
        EXPECT_EQ(Names(), before) << c.format;
    }
    // Nothing but videos needs FFmpeg.
    const std::vector<std::vector<std::string>> others = {
        {"--help"},
        {"--render", "--size", "32x24", "--total", "3", "first.tga", "second.tga"},
        {"--render", "--size", "32x24", "--total", "3", "--format", "agif", "first.tga", "second.tga"},
        {"--render", "--total", "2", "--format", "fli", "first.tga", "second.tga"},
    };
    for (const auto& args : others) {
        const support::ChildEnd end = RunProgram(args);
        EXPECT_TRUE(end.exited && end.code == 0) << args[0] << " " << args.back() << ": " << end.err;
        EXPECT_EQ(end.err.find("FFmpeg"), std::string::npos) << end.err;
    }
    // Each output is checked only after every run in `others` has finished, all with FFmpeg still
    // missing.
    EXPECT_TRUE(fs::exists("MORPH0003.PNG"));
    EXPECT_TRUE(fs::exists("MORPH.GIF"));
    EXPECT_TRUE(fs::exists("MORPH.FLI"));
}

}  // namespace

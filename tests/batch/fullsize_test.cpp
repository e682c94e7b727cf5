// Full-size runs of the program itself: options, frame files, videos and
// animated GIFs read back by other tools, and runs that fail or are stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tga_format.h"
#include "encode/video.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"
#include "support/tools.h"
#include "support/yuv_bound.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = ZENTX_PROGRAM;

// Pictures of other sizes than 320x200, smooth with some detail.
void WritePictures() {
    support::TgaOptions first;
    first.width = 150;
    first.height = 100;
    support::WriteTga(
        "first.tga",
        [](int x, int y) {
            return support::Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y * 2),
                                  static_cast<uint8_t>(x + y)};
        },
        first);
    support::TgaOptions second;
    second.width = 90;
    second.height = 120;
    second.descriptor = 0;  // bottom row first
    support::WriteTga(
        "second.tga",
        [](int x, int y) {
            return support::Pixel{static_cast<uint8_t>(255 - 2 * y), static_cast<uint8_t>(x * 2),
                                  static_cast<uint8_t>(128 + (x - y) / 2)};
        },
        second);
}

struct RunEnd {
    int status = -1;  // 128 and the signal when one ended it
    std::string err;
};

RunEnd Render(std::vector<std::string> args, const support::ChildOptions& options = {}) {
    args.insert(args.begin(), {kProgram, "--render"});
    const support::ChildEnd end = support::RunChild(kProgram, args, options, 120);
    EXPECT_FALSE(end.hung);
    return RunEnd{end.exited ? end.code : 128 + end.signal, end.err};
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator("."))
        names.push_back(e.path().lexically_relative(".").string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, got);
    pclose(p);
    return out;
}

// Every frame of a file as raw RGB, read by ffmpeg.
std::vector<uint8_t> DecodedFrames(const std::string& input) {
    const std::string raw =
        Capture("ffmpeg -v error -i " + input + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

using FullSize = support::ScratchDirTest;

TEST_F(FullSize, WrongCommandLinesAreRefusedBeforeAnythingIsWritten) {
    WritePictures();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--size", "15x100"}, "--size needs WIDTHxHEIGHT, each from 16 to 8192, not \"15x100\""},
        {{"--size", "100x8193"}, "not \"100x8193\""},
        {{"--size", "big"}, "not \"big\""},
        {{"--size=64x"}, "not \"64x\""},
        {{"--size", "65x64", "--format", "mp4"}, "--size 65x64: mp4 needs an even width and height"},
        {{"--size", "64x41", "--format", "webm"}, "--size 64x41: webm needs an even width and height"},
        {{"--size", "64x64", "--format", "fli"}, "--format with --size needs png, tga, mp4, webm or agif"},
        {{"--size", "64x64", "--total", "10000"}, "--total needs a number from 1 to 9999"},
        {{"--size", "64x64", "--fps", "30"}, "--fps is for mp4 and webm only"},
        {{"--size", "64x64", "--format", "mp4", "--quality", "52"},
         "--quality for mp4 needs a number from 0 to 51"},
        {{"--size", "64x64", "--dither", "none"}, "--dither is for --format agif only"},
        {{"--size", "64x64", "--format", "agif", "--dither", "--quiet"},
         "--dither needs diffusion or none, not \"--quiet\""},
        {{"--size", "64x64", "--fit", "stretch"}, "--fit needs crop or pad"},
        {{"--size", "64x64", "--editor-fit", "stretch"}, "--editor-fit needs crop or pad"},
        {{"--size", "64x64", "--start", "30", "--end", "20", "--total", "40"},
         "--start 30 is after --end 20"},
        {{"--size", "64x64", "--format", "mp4", "--output", "video.webm"},
         "--format mp4 does not match the extension of video.webm (webm)"},
        {{"--size", "64x64", "--output", "clip.mkv"}, "--output clip.mkv: ZENTX cannot write .mkv"},
        {{"--size", "65x64", "--output", "clip.MP4"}, "--size 65x64: mp4 needs an even width and height"},
    };
    const std::vector<std::string> before = Names();
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"first.tga", "second.tga"});
        const RunEnd run = Render(args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Names(), before) << c.says;
    }
}

TEST_F(FullSize, UnreadablePicturesAreNamedAndNothingIsWritten) {
    WritePictures();
    support::WriteFile("broken.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    support::WriteFile("short.tga",
                       std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 10, 0, 24, 0, 1, 2});
    struct Case {
        const char* picture;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"missing.tga", "ZENTX: Cannot read missing.tga: No such file or directory"},
        {"broken.png", "ZENTX: Cannot read broken.png: "},
        {"short.tga", "ZENTX: Cannot read short.tga: The file ends before its last pixel"},
        {".", "ZENTX: Cannot read .: "},
    };
    const std::vector<std::string> before = Names();
    for (const Case& c : cases) {
        for (const char* format : {"png", "mp4"}) {
            const RunEnd run = Render({"--size", "64x48", "--format", format, "first.tga", c.picture});
            EXPECT_EQ(run.status, 1) << c.picture;
            EXPECT_EQ(run.err.find(c.says), 0u) << run.err;
            EXPECT_EQ(Names(), before) << c.picture;
        }
    }
    // Both unreadable, read at once: the first is the one named, as when read in turn.
    for (const char* jobs : {"1", "2"}) {
        const RunEnd run = Render({"--size", "64x48", "--jobs", jobs, "missing.tga", "short.tga"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.find("ZENTX: Cannot read missing.tga: "), 0u) << run.err;
    }
}

// The first bytes tell a picture's kind, whatever its name says: an empty
// file is said to be empty, by --size as by --import. A run-length TGA whose
// header claims more pixels than its bytes could hold is refused before any
// memory is taken for them, and one cut between two packets is refused, not
// finished in black.
TEST_F(FullSize, PicturesTheirBytesCannotMakeAreRefusedWithinBoundedMemory) {
    WritePictures();
    support::WriteFile("empty.jpg", {});
    const auto run_length = [](uint16_t width, uint16_t height, int packets, uint8_t count_bits) {
        std::vector<uint8_t> file(base::TgaHead::kBytes);
        base::put_tga_head(file.data(),
                           {.image_type = base::kTgaTrueColourRle, .width = width, .height = height});
        for (int i = 0; i < packets; ++i)
            file.insert(file.end(), {static_cast<uint8_t>(base::kTgaRepeat | count_bits), 10, 20, 30});
        return file;
    };
    support::WriteFile("bomb.tga", run_length(14000, 14000, 1, base::kTgaCountBits));
    support::WriteFile("huge.tga", run_length(20000, 20000, 1, base::kTgaCountBits));
    // 15000 pixels, 1000 given: packets of 128 could hold them all.
    support::WriteFile("cut.tga", run_length(150, 100, 1000, 0));
    constexpr bool kLimited = !support::kAddressSanitizer;
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--render", "--size", "64x40", "empty.jpg", "second.tga"},
         "Cannot read empty.jpg: The file is empty"},
        {{"--import", "empty.jpg", "OUT.TGA"}, "Cannot read empty.jpg: The file is empty"},
        {{"--render", "--size", "64x40", "bomb.tga", "second.tga"},
         "Cannot read bomb.tga: The file is too small to hold a picture of 14000 by 14000 pixels"},
        {{"--render", "--size", "64x40", "huge.tga", "second.tga"},
         "Cannot read huge.tga: The picture is too large: 20000 by 20000 pixels"},
        {{"--render", "--size", "64x40", "first.tga", "cut.tga"},
         "Cannot read cut.tga: The file ends before its last pixel"},
    };
    const std::vector<std::string> before = Names();
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), kProgram);
        support::ChildOptions options;
        if (kLimited) options.address_space_limit = 500'000'000;
        const support::ChildEnd end = support::RunChild(kProgram, args, options, 120);
        ASSERT_TRUE(end.exited) << c.says << ": ended by signal " << end.signal;
        EXPECT_EQ(end.code, 1) << c.says;
        EXPECT_EQ(end.err, std::string("ZENTX: ") + c.says + "\n");
        EXPECT_EQ(Names(), before) << c.says;
    }
}

// An encoder that runs out of memory says so, whichever library it was in,
// and leaves nothing behind.
TEST_F(FullSize, AnEncoderOutOfMemorySaysSo) {
    if (support::kAddressSanitizer) GTEST_SKIP() << "an address space limit cannot be tried under ASan";
    WritePictures();
    const std::vector<std::string> before = Names();
    for (const char* format : {"mp4", "webm"}) {
        support::ChildOptions options;
        options.address_space_limit = 500'000'000;  // far less than a 4096x4096 encoder takes
        const RunEnd run = Render({"--quiet", "--size", "4096x4096", "--total", "2", "--jobs", "1",
                                   "--format", format, "first.tga", "second.tga"},
                                  options);
        EXPECT_EQ(run.status, 1) << format;
        const std::string name = std::string("MORPH.") + (format == std::string("mp4") ? "MP4" : "WEBM");
        // The encoder library may have said its own word before.
        const std::string line = "ZENTX: Cannot write " + name + ": not enough memory\n";
        EXPECT_TRUE(run.err.ends_with(line)) << run.err;
        EXPECT_EQ(Names(), before) << format;
    }
}

// Outputs are written under DOS names, which find a file whatever its case
// and through a link: a picture that any output of the run would replace
// is refused before anything is written, and stays as it was.
TEST_F(FullSize, APictureAnyOutputWouldReplaceIsRefused) {
    WritePictures();
    fs::create_directory("out");
    struct Case {
        const char* what;
        const char* file;     // a copy of the first picture
        const char* picture;  // the name the run is given, a link to `file` or the file
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"png", "MORPH0003.PNG", "MORPH0003.PNG", {"--total", "5"}, "MORPH0003.PNG"},
        {"tga", "MORPH0002.TGA", "MORPH0002.TGA", {"--format", "tga", "--total", "3"}, "MORPH0002.TGA"},
        {"--output prefix",
         "out/shot0002.tga",
         "out/shot0002.tga",
         {"--format", "tga", "--total", "5", "--output", "out/shot"},
         "out/shot0002.TGA"},
        {"a link", "MORPH0004.PNG", "link.tga", {"--total", "5"}, "MORPH0004.PNG"},
        {"another case", "morph0003.png", "morph0003.png", {"--total", "5"}, "MORPH0003.PNG"},
        {"the first frame",
         "morph0001.tga",
         "morph0001.tga",
         {"--format", "tga", "--total", "3"},
         "MORPH0001.TGA"},
        {"video",
         "CLIP.MP4",
         "CLIP.MP4",
         {"--format", "mp4", "--total", "3", "--output", "clip.mp4"},
         "clip.mp4"},
    };
    for (const Case& c : cases) {
        fs::copy_file("first.tga", c.file);
        if (std::string(c.picture) != c.file) fs::create_symlink(c.file, c.picture);
        const std::vector<uint8_t> kept = support::ReadFile(c.file);
        const std::vector<std::string> before = Names();
        std::vector<std::string> args = {"--size", "64x40"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {c.picture, "second.tga"});
        const RunEnd run = Render(args);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.err, std::string("ZENTX: Cannot write ") + c.says + ": it is one of the pictures\n")
            << c.what;
        EXPECT_EQ(support::ReadFile(c.file), kept) << c.what;
        EXPECT_EQ(Names(), before) << c.what;
        // All but the two pictures and the folder, whatever the run left.
        for (const std::string& name : Names())
            if (name != "first.tga" && name != "second.tga" && name != "out") fs::remove_all(name);
    }
}

// The matrix file is no output either: a video named like it would have
// taken its place.
TEST_F(FullSize, TheMatrixFileAnOutputWouldReplaceIsRefused) {
    WritePictures();
    // Two 2 by 2 matrices along the border, 5 frames.
    std::ostringstream text;
    text << "1 5 5 2 2";
    for (int m = 1; m <= 2; ++m)
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 32; ++i) {
                const bool used = i <= 2 && j <= 2;
                text << ' ' << (used ? (i - 1) * 319 + 320 * (m - 1) : 0) << ' '
                     << (used ? (j - 1) * 199 : 0);
            }
    const std::string written = text.str();
    support::WriteFile("GRID.MTX", std::vector<uint8_t>(written.begin(), written.end()));
    const std::vector<uint8_t> kept = support::ReadFile("GRID.MTX");
    const std::vector<std::string> before = Names();
    const RunEnd run = Render({"--size", "64x40", "--matrix", "GRID.MTX", "--format", "mp4", "--output",
                               "grid.mtx", "first.tga", "second.tga"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ZENTX: Cannot write grid.mtx: it is the matrix file\n");
    EXPECT_EQ(support::ReadFile("GRID.MTX"), kept);
    EXPECT_EQ(Names(), before);
}

// The run's directory is made beside the outputs, not in the current
// directory: one the run cannot write to, or on another file system than
// the outputs, does not stop it.
TEST_F(FullSize, TheScratchDirectoryGoesBesideTheOutput) {
    WritePictures();
    const fs::path here = fs::current_path();
    fs::create_directory("out");
    struct Case {
        const char* what;
        fs::path run_in;  // the current directory of the run
        fs::path output;  // the folder of the frames
    };
    std::vector<Case> cases = {{"a current directory that is gone", here / "gone", here / "out"}};
    // The superuser writes to a directory whatever its mode.
    if (geteuid() != 0) cases.push_back({"a read-only current directory", here / "readonly", here / "out"});
    // Another file system, where the system has a memory one apart.
    struct stat shm, own;
    if (stat("/dev/shm", &shm) == 0 && stat(".", &own) == 0 && shm.st_dev != own.st_dev &&
        access("/dev/shm", W_OK) == 0) {
        const std::string made = [] {
            std::string name = "/dev/shm/zentix-test-XXXXXX";
            return mkdtemp(name.data()) ? name : std::string();
        }();
        if (!made.empty()) cases.push_back({"outputs on another file system", here, made});
    }
    for (const Case& c : cases) {
        if (c.run_in != here) fs::create_directory(c.run_in);
        fs::current_path(c.run_in);
        if (c.run_in == here / "gone") fs::remove(c.run_in);
        if (c.run_in == here / "readonly")
            fs::permissions(c.run_in, fs::perms::owner_read | fs::perms::owner_exec);
        const RunEnd run =
            Render({"--size", "64x40", "--total", "3", "--quiet", "--output", (c.output / "shot").string(),
                    (here / "first.tga").string(), (here / "second.tga").string()});
        fs::current_path(here);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(c.output)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"shot0001.PNG", "shot0002.PNG", "shot0003.PNG"})) << c.what;
        if (c.output.string().rfind("/dev/shm/", 0) == 0) {
            fs::remove_all(c.output);
        } else {
            for (const std::string& name : left) fs::remove(c.output / name);
        }
    }
    if (fs::exists("readonly")) fs::permissions("readonly", fs::perms::owner_all);
}

// Each frame is a new name in a folder that grows with every frame: the
// folder is not read again for each, so three times the frames read it at
// most three times as often (counted by strace, not timed).
TEST_F(FullSize, FrameWritesReadTheFolderAsOftenWhateverTheirNumber) {
    SKIP_UNLESS_INSTALLED(support::Shell("strace -f -o /dev/null true 2>/dev/null") == 0, "strace", "strace");
    WritePictures();
    const auto reads = [](int frames) {
        const fs::path run = "run" + std::to_string(frames);
        fs::create_directory(run);
        // The sanitizers' leak check cannot work under a tracer: it is left out there.
        const std::string command = "cd " + run.string() +
                                    " && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                                    "strace -f -c -e trace=getdents64 -o ../count " +
                                    kProgram + " --render --quiet --size 16x16 --format png --total " +
                                    std::to_string(frames) + " ../first.tga ../second.tga";
        EXPECT_EQ(support::Shell(command), 0) << command;
        EXPECT_TRUE(fs::exists(run / ("MORPH" + std::to_string(frames) + ".PNG")));
        std::ifstream in("count");
        long calls = -1;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
            if (!f.empty() && f.back() == "getdents64") calls = std::stol(f[3]);
        }
        fs::remove_all(run);
        return calls;
    };
    const long thousand = reads(1000), three_thousand = reads(3000);
    ASSERT_GT(thousand, 0);
    EXPECT_LE(three_thousand, 3 * thousand) << thousand << " reads for 1,000 frames";
}

TEST_F(FullSize, FramesAreNamedInOrderAndBounceBack) {
    WritePictures();
    fs::create_directory("out");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        const char* same_as_second;  // a frame the bounce repeats, or ""
    };
    const std::vector<Case> cases = {
        {{"--total", "3"}, {"MORPH0001.PNG", "MORPH0002.PNG", "MORPH0003.PNG"}, ""},
        {{"--total", "3", "--bounce"},
         {"MORPH0001.PNG", "MORPH0002.PNG", "MORPH0003.PNG", "MORPH0004.PNG"},
         "MORPH0004.PNG"},
        // Named by their numbers, as the 320x200 frames are.
        {{"--total", "12", "--start", "11", "--format", "tga", "--output", "out/shot"},
         {"out/shot0011.TGA", "out/shot0012.TGA"},
         ""},
        {{"--total", "12", "--start", "10", "--end", "11", "--bounce"},
         {"MORPH0010.PNG", "MORPH0011.PNG"},
         ""},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(".")) {
            if (e.path().extension() == ".PNG") fs::remove(e.path());
        }
        std::vector<std::string> args = {"--size", "72x40"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"first.tga", "second.tga"});
        const RunEnd run = Render(args);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& f : c.files) {
            ASSERT_TRUE(fs::exists(f)) << f;
            const std::vector<uint8_t> bytes = support::ReadFile(f);
            if (f.ends_with(".TGA")) {
                EXPECT_EQ(bytes.size(), 18u + 72 * 40 * 3) << f;
            } else {
                // The width and height of the PNG's header.
                ASSERT_GT(bytes.size(), 24u);
                EXPECT_EQ(bytes[19], 72) << f;
                EXPECT_EQ(bytes[23], 40) << f;
            }
        }
        if (*c.same_as_second) {
            EXPECT_EQ(support::ReadFile(c.same_as_second), support::ReadFile("MORPH0002.PNG"));
        }
        EXPECT_NE(support::ReadFile(c.files[0]), support::ReadFile(c.files[1]));
        const std::string last = "Wrote " + c.files.front() + " to " + c.files.back() + ": 72x40, " +
                                 std::to_string(c.files.size()) + " frames\n";
        EXPECT_EQ(run.err, last);
    }
}

TEST_F(FullSize, VideosHaveTheSizeFramesRateAndPictureAsked) {
    WritePictures();
    SKIP_UNLESS_INSTALLED(support::HaveTool("ffprobe"), "ffmpeg", "ffmpeg");
    struct Case {
        const char* format;
        const char* name;
        const char* fps;
    };
    const std::vector<Case> cases = {{"mp4", "MORPH.MP4", "12"}, {"webm", "MORPH.WEBM", "30"}};
    const int w = 96, h = 64, total = 8;
    for (const Case& c : cases) {
        const std::vector<std::string> common = {"--size", "96x64",     "--total",
                                                 "8",      "first.tga", "second.tga"};
        std::vector<std::string> video = {"--format", c.format, "--fps", c.fps};
        video.insert(video.end(), common.begin(), common.end());
        const RunEnd run = Render(video);
        ASSERT_EQ(run.status, 0) << run.err;
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.1f s", (total + 2) / std::stod(c.fps));
        EXPECT_EQ(run.err, std::string("Wrote ") + c.name + ": 96x64, 10 frames, " + seconds + "\n");
        const std::string probe =
            Capture(std::string("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=width,height,nb_read_frames,r_frame_rate,pix_fmt -of csv=p=0 ") +
                    c.name);
        EXPECT_EQ(probe, std::string("96,64,yuv420p,") + c.fps + "/1,10\n") << c.format;

        // Against the PNG frames of the same run: the video holds the first
        // picture, the frames, the second picture.
        ASSERT_EQ(Render(common).status, 0);
        const std::vector<uint8_t> decoded = DecodedFrames(c.name);
        const std::vector<uint8_t> frames = DecodedFrames("MORPH%04d.PNG");
        const size_t bytes = static_cast<size_t>(w) * h * 3;
        ASSERT_EQ(decoded.size(), bytes * (total + 2));
        ASSERT_EQ(frames.size(), bytes * total);
        for (int f = 0; f < total; ++f) {
            EXPECT_GE(Psnr(&decoded[(f + 1) * bytes], &frames[f * bytes], bytes), 35.0)
                << c.format << " frame " << f + 1;
        }
        // And not just any picture: the frames differ enough that a shifted one fails.
        EXPECT_LT(Psnr(&decoded[2 * bytes], &frames[6 * bytes], bytes), 35.0);
    }
}

// Without --format the extension of --output says what is written, in
// any case: the file is what its name says to the tools that read it.
TEST_F(FullSize, TheOutputsExtensionSaysWhatIsWritten) {
    WritePictures();
    SKIP_UNLESS_INSTALLED(support::HaveTool("ffprobe"), "ffmpeg", "ffmpeg");
    fs::create_directory("shots");
    struct Case {
        const char* output;
        std::vector<std::string> files;
        const char* probe;  // ffprobe's codec and container of the first file
    };
    const std::vector<Case> cases = {
        {"clip.mp4", {"clip.mp4"}, "h264,mov,mp4,m4a,3gp,3g2,mj2"},
        {"Clip.WebM", {"Clip.WebM"}, "vp9,matroska,webm"},
        {"LOOP.GIF", {"LOOP.GIF"}, "gif,gif"},
        {"shots/take.png", {"shots/take0001.png", "shots/take0002.png"}, "png,png_pipe"},
        {"shots/TAKE.TGA", {"shots/TAKE0001.TGA", "shots/TAKE0002.TGA"}, "targa,image2"},
        {"shots/take", {"shots/take0001.PNG", "shots/take0002.PNG"}, "png,png_pipe"},
    };
    for (const Case& c : cases) {
        const RunEnd run =
            Render({"--size", "32x32", "--total", "2", "--output", c.output, "first.tga", "second.tga"});
        ASSERT_EQ(run.status, 0) << c.output << ": " << run.err;
        for (const std::string& file : c.files)
            EXPECT_TRUE(fs::is_regular_file(file)) << c.output << ": " << file;
        EXPECT_EQ(
            Capture("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name:format=format_name "
                    "-of default=nw=1:nk=1 " +
                    c.files.front() + " | paste -sd, -"),
            std::string(c.probe) + "\n")
            << c.output;
        for (const std::string& file : c.files) fs::remove(file);
        // Nothing else: no frames named after the whole name.
        EXPECT_EQ(Names(), (std::vector<std::string>{"first.tga", "second.tga", "shots"})) << c.output;
    }
}

// --quality 0 makes x264's lossless profile, which most players refuse:
// the run says so unless quiet, and the profile is the one it names. The
// rest make the High profile, and webm's best quality is VP9's own profile.
TEST_F(FullSize, QualityZeroOfAnMp4SaysWhatItMakes) {
    WritePictures();
    SKIP_UNLESS_INSTALLED(support::HaveTool("ffprobe"), "ffmpeg", "ffmpeg");
    const std::string note =
        "ZENTX: --quality 0 makes a lossless H.264 video (High 4:4:4 Predictive), which most browsers and "
        "phones do not play; 1 to 51 make the High profile, which they do\n";
    struct Case {
        std::vector<std::string> args;
        bool noted;
        const char* profile;
    };
    const std::vector<Case> cases = {
        {{"--output", "v.mp4", "--quality", "0"}, true, "High 4:4:4 Predictive"},
        {{"--output", "v.mp4", "--quality", "0", "--quiet"}, false, "High 4:4:4 Predictive"},
        {{"--output", "v.mp4", "--quality", "1"}, false, "High"},
        {{"--output", "v.mp4"}, false, "High"},
        {{"--output", "v.webm", "--quality", "0"}, false, "Profile 0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--size", "32x32", "--total", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"first.tga", "second.tga"});
        const std::string what = testing::PrintToString(c.args);
        const RunEnd run = Render(args);
        ASSERT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.err.rfind(note, 0) == 0, c.noted) << what << ": " << run.err;
        if (!c.noted) {
            EXPECT_EQ(run.err.find("--quality 0"), std::string::npos) << what << ": " << run.err;
        }
        const std::string& file = c.args[1];
        EXPECT_EQ(
            Capture("ffprobe -v error -select_streams v:0 -show_entries stream=profile,pix_fmt -of csv=p=0 " +
                    file),
            std::string(c.profile) + ",yuv420p\n")
            << what;
        fs::remove(file);
    }
}

// A matrix file of 16 by 16 points over both pictures, every inner point
// moved a few editor pixels, differently over each picture; `frames`
// frames.
void WriteMovedMesh(const std::string& name, int frames) {
    std::ostringstream text;
    text << "1 " << frames << ' ' << frames << " 16 16";
    for (int m = 1; m <= 2; ++m)
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 32; ++i) {
                int x = 0, y = 0;
                if (i <= 16 && j <= 16) {
                    x = (i - 1) * 319 / 15 + (i > 1 && i < 16 ? (i * 7 + j * 3 * m) % 9 - 4 : 0);
                    y = (j - 1) * 199 / 15 + (j > 1 && j < 16 ? (i * 3 * m + j * 5) % 7 - 3 : 0);
                    x += 320 * (m - 1);
                }
                text << ' ' << x << ' ' << y;
            }
    const std::string written = text.str();
    support::WriteFile(name, std::vector<uint8_t>(written.begin(), written.end()));
}

// A video's frames are rendered straight in the encoder's 4:2:0 planes: an
// MP4 made losslessly holds the frame files of the same run, converted as
// the writer converts them, within the bound the renderer keeps; padded
// (the pictures' own shapes) and cropped to fill the frame.
TEST_F(FullSize, VideosHoldTheConvertedFramesWithinTheRenderersBound) {
    SKIP_UNLESS_INSTALLED(support::HaveTool("ffmpeg"), "ffmpeg", "ffmpeg");
    WritePictures();
    const int w = 320, h = 200, total = 6;
    WriteMovedMesh("MESH.MTX", total);
    const size_t luma = static_cast<size_t>(w) * h, chroma = luma / 4, bytes = luma + 2 * chroma;
    for (const char* fit : {"pad", "crop"}) {
        const std::vector<std::string> common = {"--fit",    fit,        "--size",    "320x200",
                                                 "--matrix", "MESH.MTX", "first.tga", "second.tga"};
        std::vector<std::string> video = {"--quiet", "--format", "mp4", "--quality", "0"};
        video.insert(video.end(), common.begin(), common.end());
        ASSERT_EQ(Render(video).status, 0) << fit;
        std::vector<std::string> png = {"--quiet"};
        png.insert(png.end(), common.begin(), common.end());
        ASSERT_EQ(Render(png).status, 0) << fit;
        const std::string raw =
            Capture("ffmpeg -v error -i MORPH.MP4 -f rawvideo -pix_fmt yuv420p - 2>/dev/null");
        const std::vector<uint8_t> rgb = DecodedFrames("MORPH%04d.PNG");
        ASSERT_EQ(raw.size(), bytes * (total + 2)) << fit;
        ASSERT_EQ(rgb.size(), luma * 3 * total) << fit;
        for (int f = 0; f < total; ++f) {
            std::vector<uint8_t> bgr(luma * 3), converted(bytes);
            for (size_t i = 0; i < luma; ++i) {
                for (int c = 0; c < 3; ++c) bgr[i * 3 + c] = rgb[(f * luma + i) * 3 + 2 - c];
            }
            encode::BgrToYuv420(bgr.data(), w, h, encode::CoefficientsOf(encode::VideoColoursFor(w, h)),
                                converted.data(), w, converted.data() + luma,
                                converted.data() + luma + chroma, w / 2);
            // The video's frame f + 1: the first picture comes before the frames.
            const auto* decoded = reinterpret_cast<const uint8_t*>(raw.data()) + (f + 1) * bytes;
            const struct {
                const char* name;
                size_t from, count;
            } planes[] = {{"Y'", 0, luma}, {"Cb", luma, chroma}, {"Cr", luma + chroma, chroma}};
            for (const auto& p : planes) {
                const support::PlaneAgreement g =
                    support::ComparePlanes(decoded + p.from, converted.data() + p.from, p.count);
                EXPECT_GE(g.psnr, support::kYuvMinPsnr) << fit << " frame " << f + 1 << " " << p.name;
                EXPECT_LE(g.largest, support::kYuvMaxDifference)
                    << fit << " frame " << f + 1 << " " << p.name;
            }
        }
        for (const std::string& name : Names()) {
            if (name.ends_with(".PNG") || name == "MORPH.MP4") fs::remove(name);
        }
    }
}

// Players assume BT.709 for HD and BT.601 below it, and some ignore the
// tags: each size is tagged as they assume, and its colours are made as
// tagged, so that a flat colour comes back as it went in.
TEST_F(FullSize, VideosAreTaggedForTheirSizeAndMadeAsTagged) {
    SKIP_UNLESS_INSTALLED(support::HaveTool("ffprobe"), "ffmpeg", "ffmpeg");
    // Red enough that the two matrices tell it apart by far more than the tolerance.
    const support::Pixel colour = {40, 60, 200};
    support::TgaOptions shape;
    shape.width = 64;
    shape.height = 36;
    support::WriteTga(
        "flat.tga", [&](int, int) { return colour; }, shape);
    struct Case {
        const char* format;
        const char* size;
        const char* tags;  // colour space, primaries, transfer
    };
    const std::vector<Case> cases = {
        {"mp4", "640x360", "smpte170m,smpte170m,smpte170m"},
        {"webm", "640x360", "smpte170m,smpte170m,smpte170m"},
        {"mp4", "1280x720", "bt709,bt709,bt709"},
        {"webm", "1280x720", "bt709,bt709,bt709"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.format) + " " + c.size;
        const RunEnd run = Render({"--quiet", "--size", c.size, "--total", "1", "--format", c.format,
                                   "--output", "flat.video", "flat.tga", "flat.tga"});
        ASSERT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(Capture("ffprobe -v error -select_streams v:0 -show_entries "
                          "stream=color_space,color_primaries,color_transfer -of csv=p=0 flat.video"),
                  std::string(c.tags) + "\n")
            << what;
        const std::vector<uint8_t> decoded = DecodedFrames("flat.video");
        ASSERT_FALSE(decoded.empty()) << what;
        int largest = 0;
        for (size_t i = 0; i < decoded.size(); ++i)
            largest = std::max(largest, std::abs(decoded[i] - colour[2 - i % 3]));
        EXPECT_LE(largest, 3) << what;
    }
}

// The index of an MP4 before its frames, so that a player can start it
// before it has the whole file: the top-level boxes in order.
TEST_F(FullSize, Mp4sHaveTheirIndexBeforeTheirFrames) {
    WritePictures();
    const RunEnd run =
        Render({"--size", "96x64", "--total", "8", "--format", "mp4", "first.tga", "second.tga"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> file = support::ReadFile("MORPH.MP4");
    std::vector<std::string> boxes;
    for (size_t at = 0; at + 8 <= file.size();) {
        uint64_t size = uint64_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        boxes.emplace_back(file.begin() + at + 4, file.begin() + at + 8);
        if (size == 1 && at + 16 <= file.size()) {  // a 64-bit size follows the type
            size = 0;
            for (int i = 8; i < 16; ++i) size = size << 8 | file[at + i];
        } else if (size == 0) {  // to the end of the file
            size = file.size() - at;
        }
        if (size < 8) break;
        at += size;
    }
    std::string order;
    for (const std::string& box : boxes) order += box + " ";
    const auto index = std::find(boxes.begin(), boxes.end(), "moov");
    const auto frames = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(frames, boxes.end()) << order;
    EXPECT_LT(index, frames) << order;
}

TEST_F(FullSize, AnimatedGifHoldsTheFramesInOrderWithItsDelayAndLoop) {
    WritePictures();
    SKIP_UNLESS_INSTALLED(support::HavePillow(), "Pillow", "python3-pil");
    for (const char* dither : {"none", "diffusion"}) {
        std::vector<std::string> args = {"--size",   "80x50",   "--total",   "5",
                                         "--format", "agif",    "--delay",   "7",
                                         "--output", "out.gif", "first.tga", "second.tga"};
        args.insert(args.begin(), {"--dither", dither});
        const RunEnd run = Render(args);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(Render({"--size", "80x50", "--total", "5", "first.tga", "second.tga"}).status, 0);
        // For each GIF frame: its delay, and for the frames between the two
        // pictures which PNG frame of the same run it is clearly closest to.
        std::ofstream("check.py") << R"(
from PIL import Image, ImageChops, ImageStat
gif = Image.open("out.gif")
pngs = [Image.open("MORPH%04d.PNG" % i).convert("RGB") for i in range(1, 6)]
print(gif.n_frames, gif.info.get("loop"))
for i in range(gif.n_frames):
    gif.seek(i)
    frame = gif.convert("RGB")
    diffs = [sum(ImageStat.Stat(ImageChops.difference(frame, p)).mean) for p in pngs]
    best = min(range(5), key=lambda k: diffs[k])
    inner = 0 < i < gif.n_frames - 1
    clear = diffs[best] < 0.5 * sorted(diffs)[1]
    print(gif.info.get("duration"), (best if clear else "unclear") if inner else "end")
)";
        const std::string out = Capture(support::Python() + " check.py");
        EXPECT_EQ(out, "7 0\n70 end\n70 0\n70 1\n70 2\n70 3\n70 4\n70 end\n") << dither;
    }
}

// The mean SSIM (ffmpeg's, of red, green and blue) of `frames` frames of
// `gif` from frame `skip` on against MORPH0001.PNG and on, and how many
// frames it compared.
std::pair<double, int> GifSsim(const std::string& gif, int skip, int frames) {
    const std::string pace = "setpts=N/(25*TB)";
    const std::string stats =
        Capture("ffmpeg -v error -i " + gif + " -i MORPH%04d.PNG -lavfi \"[0:v]trim=start_frame=" +
                std::to_string(skip) + ":end_frame=" + std::to_string(skip + frames) + "," + pace +
                "[a];[1:v]" + pace + "[b];[a][b]ssim=stats_file=-\" -f null - 2>/dev/null");
    std::istringstream lines(stats);
    double sum = 0;
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("All:");
        if (at == std::string::npos) continue;
        sum += std::stod(line.substr(at + 4));
        ++n;
    }
    return {n > 0 ? sum / n : 0, n};
}

// ffmpeg's two-pass palette GIF of the same frames as the peer: ours,
// dithered as it is by default, is no larger and no further from the
// rendered frames. Its dither stays still between frames, so that most of
// each frame is left transparent.
TEST_F(FullSize, AnimatedGifIsNoLargerThanFfmpegsTwoPassGifAndNoWorse) {
    WritePictures();
    SKIP_UNLESS_INSTALLED(support::HaveTool("ffmpeg"), "ffmpeg", "ffmpeg");
    SKIP_UNLESS_INSTALLED(support::HaveTool("giftext"), "giftext", "giflib-tools");
    constexpr int kFrames = 20;
    const auto run = [](std::vector<std::string> args) {
        args.insert(args.end(),
                    {"--size", "320x180", "--total", std::to_string(kFrames), "first.tga", "second.tga"});
        return Render(args).status;
    };
    ASSERT_EQ(run({}), 0);
    ASSERT_EQ(run({"--format", "agif", "--output", "ours.gif"}), 0);
    ASSERT_EQ(run({"--format", "agif", "--dither", "none", "--output", "plain.gif"}), 0);
    ASSERT_EQ(
        support::Shell("ffmpeg -v error -framerate 25 -i MORPH%04d.PNG -vf palettegen pal.png && "
                       "ffmpeg -v error -framerate 25 -i MORPH%04d.PNG -i pal.png -lavfi paletteuse ff.gif"),
        0);
    EXPECT_NE(support::ReadFile("ours.gif"), support::ReadFile("plain.gif")) << "the default is dithered";
    // Ours holds the two pictures besides: its frames 1 to 20 are the PNGs.
    const auto [ours, ours_frames] = GifSsim("ours.gif", 1, kFrames);
    const auto [peer, peer_frames] = GifSsim("ff.gif", 0, kFrames);
    EXPECT_EQ(ours_frames, kFrames);
    EXPECT_EQ(peer_frames, kFrames);
    EXPECT_LE(fs::file_size("ours.gif"), fs::file_size("ff.gif"));
    EXPECT_GE(ours, peer);
    // giflib reads it too: the two pictures and the 20 frames.
    EXPECT_EQ(Capture("giftext ours.gif | grep -c '^Image #'"), "22\n");
}

TEST_F(FullSize, AFullDiskLeavesNoPartialVideoAndTheOldOneWhole) {
    WritePictures();
    constexpr rlim_t kLimit = 1500;
    for (const char* format : {"mp4", "webm", "agif"}) {
        for (const auto& e : fs::directory_iterator(".")) {
            if (e.path().string().find("MORPH") != std::string::npos) fs::remove_all(e.path());
        }
        const std::string name = format == std::string("mp4")    ? "MORPH.MP4"
                                 : format == std::string("webm") ? "MORPH.WEBM"
                                                                 : "MORPH.GIF";
        support::WriteFile(name, std::vector<uint8_t>{'o', 'l', 'd'});
        // Unlimited, the same run writes more than the limit: the disk fills in the middle.
        const std::vector<std::string> args = {"--size", "320x240",  "--total", "30",        "--format",
                                               format,   "--output", "whole",   "first.tga", "second.tga"};
        ASSERT_EQ(Render(args).status, 0);
        EXPECT_GT(fs::file_size("whole"), 3 * kLimit) << format;
        fs::remove("whole");
        const std::vector<std::string> before = Names();
        std::vector<std::string> limited = args;
        limited.erase(limited.begin() + 6, limited.begin() + 8);
        const RunEnd run = Render(limited, {.file_size_limit = kLimit});
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_NE(run.err.find("ZENTX: Cannot write " + name + ": File too large"), std::string::npos)
            << run.err;
        EXPECT_EQ(support::ReadFile(name), (std::vector<uint8_t>{'o', 'l', 'd'})) << format;
        EXPECT_EQ(Names(), before) << format;
    }
}

TEST_F(FullSize, CtrlCLeavesNoPartialVideoAndTheOldOneWhole) {
    WritePictures();
    support::WriteFile("MORPH.MP4", std::vector<uint8_t>{'o', 'l', 'd'});
    const std::vector<std::string> before = Names();
    support::ChildProcess child(kProgram, {kProgram, "--render", "--size", "640x480", "--total", "9999",
                                           "--format", "mp4", "first.tga", "second.tga"});
    ASSERT_TRUE(child.started());
    // Stopped once the video is under way.
    bool started = false;
    for (int wait = 0; wait < 600 && !started; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const std::string& n : Names()) started = started || n.find(".$$$") != std::string::npos;
    }
    EXPECT_TRUE(started);
    child.Signal(SIGINT);
    const support::ChildEnd end = child.Wait(60);
    EXPECT_FALSE(end.hung);
    EXPECT_EQ(end.signal, SIGINT) << end.err;
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(support::ReadFile("MORPH.MP4"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(FullSize, ThreadsThatCannotBeMadeEndTheRunCleanly) {
    if (support::kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
    WritePictures();
    // Each thread reserves its stack and, once it allocates, an arena of the
    // allocator: 255 of them do not fit in this space. Which runs out first
    // depends on the order the threads start in, so either way out is right
    // here, but not an abort: the run goes on with the threads it has, or
    // ends with one line.
    const RunEnd run =
        Render({"--size", "64x40", "--total", "300", "--jobs", "255", "first.tga", "second.tga"},
               {.address_space_limit = rlim_t{600} << 20});
    if (run.status == 0) {
        EXPECT_NE(run.err.find(" of 255 workers could be started; the run went on with "), std::string::npos)
            << run.err;
        EXPECT_TRUE(fs::exists("MORPH0300.PNG"));
    } else {
        // One line of our own, whichever allocation ran out first.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("ZENTX: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("memory"), std::string::npos) << run.err;
        for (const std::string& n : Names()) EXPECT_EQ(n.find("ZENTX-"), std::string::npos) << n;
    }
}

}  // namespace

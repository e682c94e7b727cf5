
#include "batch/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/matrixfile.h"
#include "core/tga.h"
#include "morph/frameloop.h"
#include "morph/runview.h"
#include "pc/dosfs.h"

namespace {

// No screen: progress on standard error, a bar on a terminal, a line a frame
// otherwise, nothing when quiet. Failures are always printed.
class BatchView : public QuietView {
  public:
    BatchView(bool quiet, bool tty, const FrameSettings& frames)
        : quiet_(quiet), tty_(tty), frames_(frames), start_(std::chrono::steady_clock::now()) {}

    void frame_started(int a) override { Status(kMorphingText, a); }
    void converting(int frame) override { Status(frame < 0 ? kRemappingText : kConvertingText, frame); }
    void finished() override { Status("", -1); }
    void failure(const std::string& text) override {
        EndBar();
        std::fprintf(stderr, "ZENTX: %s\n", text.c_str());
        reported_ = true;
    }
    bool reported() const { return reported_; }
    void EndBar() {
        if (bar_open_) std::fputc('\n', stderr);
        bar_open_ = false;
    }

  private:
    void Status(const char* text, int number) {
        if (quiet_) return;
        if (number < 0) {
            EndBar();
            if (*text != '\0') std::fprintf(stderr, "%s\n", text);
            return;
        }
        const int count = frames_.end - frames_.start + 1;
        const int done = number - frames_.start;  // frames finished before this one
        if (!tty_) {
            std::fprintf(stderr, "%s%d (%d of %d)\n", text, number, done + 1, count);
            return;
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        constexpr int kWidth = 30;
        const int filled = count > 0 ? std::clamp(done * kWidth / count, 0, kWidth) : 0;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(kWidth, '.');
        char estimate[48] = "";
        if (done > 0 && done < count) {
            std::snprintf(estimate, sizeof estimate, ", about %.1f s left", elapsed / done * (count - done));
        }
        std::fprintf(stderr, "\r[%s] %s%d (%d of %d)%s   ", bar.c_str(), text, number, done + 1, count,
                     estimate);
        std::fflush(stderr);
        bar_open_ = true;
    }

    bool quiet_, tty_;
    FrameSettings frames_;
    bool bar_open_ = false;
    bool reported_ = false;
    std::chrono::steady_clock::time_point start_;
};

int Fail(const std::string& line) {
    std::fprintf(stderr, "ZENTX: %s\n", line.c_str());
    return 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A frame value as value entry takes it: decimal digits only, above 255
// becomes 255, 0 becomes 1.
bool ParseFrameValue(std::string_view text, int16_t& value) {
    if (text.empty()) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = std::min(v * 10 + (c - '0'), 1000L);
    }
    value = static_cast<int16_t>(FrameValue(v));
    return true;
}

// Frame values in the order given, each corrected as value entry corrects
// it: pulled below the total, the start not after the end.
void CorrectFrames(FrameSettings& f) {
    if (f.start > f.total) f.start = f.total;
    if (f.end > f.total) f.end = f.total;
    if (f.start > f.end) f.start = f.end;
}

enum class FrameOption { Total, Start, End };

}  // namespace

void PrintUsage(FILE* out) {
    std::fprintf(
        out,
        "Zentix 0.3: morphs one 320x200 true-colour picture into another.\n"
        "Usage:  ZENTX filename.TGA filename.TGA\n"
        "        ZENTX --render [--matrix NAME.MTX] [--format tga|gif|fli] [--mode morph|warp]\n"
        "              [--total N] [--start N] [--end N] [--jobs N] [--quiet] filename.TGA filename.TGA\n"
        "        ZENTX --help\n"
        "\n"
        "The first form opens the editor. --render writes the frames the \"Go\" button\n"
        "writes (MORPH001.TGA ..., MORPH001.GIF ... or MORPH.FLI) in the current\n"
        "directory without opening a window. Without --matrix the starting 2 by 2\n"
        "matrices and 25 frames are used; --total, --start and --end take 1 to 255.\n"
        "--jobs sets how many frames are rendered at once (one per processor unless given).\n");
}

int BatchRender(int argc, char** argv) {
    MatrixSet set{StartingMatrixSet(), FrameSettings{}};
    RunSettings settings;
    settings.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string matrix;
    bool quiet = false;
    std::vector<const char*> pictures;
    // Frame values in the order given: each is corrected as value entry corrects it.
    std::vector<std::pair<FrameOption, int16_t>> frame_values;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--render") == 0) ++i;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool has_value = false;
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            const size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                has_value = true;
            }
        }
        auto need_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (arg == "--help") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--jobs") {
            int16_t jobs = 0;
            if (!need_value() || !ParseFrameValue(value, jobs))
                return Fail("--jobs needs a number from 1 to 255");
            settings.workers = jobs;
        } else if (arg == "--matrix") {
            if (!need_value() || value.empty()) return Fail("--matrix needs a file name");
            matrix = std::string(value);
        } else if (arg == "--format") {
            if (!need_value()) return Fail("--format needs tga, gif or fli");
            if (EqualsNoCase(value, "tga")) {
                settings.format = OutputFormat::Tga;
            } else if (EqualsNoCase(value, "gif")) {
                settings.format = OutputFormat::Gif;
            } else if (EqualsNoCase(value, "fli")) {
                settings.format = OutputFormat::Fli;
            } else {
                return Fail("--format needs tga, gif or fli, not \"" + std::string(value) + "\"");
            }
        } else if (arg == "--mode") {
            if (!need_value()) return Fail("--mode needs morph or warp");
            if (EqualsNoCase(value, "morph")) {
                settings.mode = MorphMode::Morph;
            } else if (EqualsNoCase(value, "warp")) {
                settings.mode = MorphMode::Warp;
            } else {
                return Fail("--mode needs morph or warp, not \"" + std::string(value) + "\"");
            }
        } else if (arg == "--total" || arg == "--start" || arg == "--end") {
            const FrameOption which = arg == "--total"   ? FrameOption::Total
                                      : arg == "--start" ? FrameOption::Start
                                                         : FrameOption::End;
            int16_t number = 0;
            if (!need_value() || !ParseFrameValue(value, number)) {
                return Fail(std::string(arg) + " needs a number from 1 to 255");
            }
            frame_values.emplace_back(which, number);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail("unknown option " + std::string(arg) + " (ZENTX --help shows the usage)");
        } else {
            pictures.push_back(argv[i]);
        }
    }
    if (pictures.size() != 2) return Fail("two picture names are needed (ZENTX --help shows the usage)");

    if (!matrix.empty()) {
        std::string error;
        if (LoadMatrixSet(matrix, set, error) != 0) return Fail(matrix + ": " + error);
    }
    FrameSettings& frames = set.frames;
    for (const auto& [which, number] : frame_values) {
        (which == FrameOption::Total   ? frames.total
         : which == FrameOption::Start ? frames.start
                                       : frames.end) = number;
        CorrectFrames(frames);
    }

    for (const char* name : pictures) {
        if (!pc::dos_exists(name)) return Fail(std::string("Bad file name: ") + name);
    }
    Picture first, second;
    for (int p = 0; p < 2; ++p) {
        if (ReadTga(pictures[p], p == 0 ? first : second) != TgaRead::Ok) {
            return Fail(std::string(pictures[p]) +
                        ": Invalid .TGA file.  Must be 320x200x24bit uncompressed.");
        }
    }

    settings.frames = frames;
    settings.home = pc::dos_getcwd();
    BatchView view(quiet, isatty(fileno(stderr)) != 0, frames);
    const RunResult result = RunMorph(set.matrices, settings, first, second, view);
    view.EndBar();

    if (result.bad_settings) return Fail("frame settings out of range");
    if (result.no_memory) return Fail("Not enough conventional ram to run program.");
    if (result.failures > 0) {
        if (view.reported()) return 1;
        return Fail(result.frame_failures > 0 ? kMissingFramesText : kMissingTablesText);
    }
    return 0;
}

/*
 * Runs the morph from the command line. BatchRender reads the options and hands a run at another
 * size to FullSizeRender. Otherwise it loads the matrix file, merges the frame options and reads
 * both pictures. It refuses outputs that would replace an input, then runs RunMorph with a
 * BatchView. The view draws progress on standard error and gathers failures by kind. Its Finish
 * must come after the run, so the bar is closed and failures told before the exit status is
 * chosen.
 */
#include "batch/batch.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/matrixfile.h"
#include "core/names.h"
#include "core/tga.h"
#include "fullsize.h"
#include "morph/frameloop.h"
#include "morph/runview.h"
#include "options.h"
#include "pc/dosfs.h"

using namespace base;
using namespace core;
using namespace morph;

namespace batch {

namespace {

// "Cannot read" or "Cannot write", the files, and the reason without the
// full stop the editor's texts end with.
std::string FailureLine(Access access, const std::string& files, std::string reason) {
    // Drops one trailing full stop, so "not found." ends the line as "...: not found".
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return std::string(access == Access::Read ? "Cannot read " : "Cannot write ") + files + ": " + reason;
}

// No screen: progress on standard error, a bar on a terminal, a line a frame
// otherwise, nothing when quiet. Failures are gathered and told at the end,
// a line for each kind: the files that failed alike and why.
class BatchView : public QuietView {
  public:
    BatchView(bool quiet, bool tty, const FrameSettings& frames)
        : quiet_(quiet), tty_(tty), frames_(frames), start_(std::chrono::steady_clock::now()) {}

    void frame_started(int a) override { Status(kMorphingText, a); }
    void converting(int frame) override { Status(frame < 0 ? kRemappingText : kConvertingText, frame); }
    void finished() override { Status("", -1); }
    // Failures with the same access and reason share one line. A file already listed is not added
    // again, and the first failure of a kind keeps its why.
    void failure(const Result& failure, Told) override {
        for (Kind& kind : kinds_) {
            if (kind.access == failure.access() && kind.reason == failure.reason()) {
                if (std::find(kind.files.begin(), kind.files.end(), failure.file()) == kind.files.end())
                    kind.files.push_back(failure.file());
                return;
            }
        }
        kinds_.push_back(Kind{failure.access(), failure.reason(), {failure.file()}, failure.why()});
    }
    // Ends the progress and tells the failures. True when there were any.
    bool Finish() {
        EndBar();
        for (const Kind& kind : kinds_) {
            // A kind whose first file is empty names no file, so its own text is shown; otherwise
            // its files are told as ranges.
            const std::string line = kind.files.front().empty()
                                         ? kind.why
                                         : FailureLine(kind.access, FrameNameRanges(kind.files), kind.reason);
            std::fprintf(stderr, "ZENTX: %s\n", line.c_str());
        }
        return !kinds_.empty();
    }

  private:
    struct Kind {
        Access access;
        std::string reason;
        std::vector<std::string> files;
        std::string why;  // for a failure that names no file
    };

    void EndBar() {
        if (bar_open_) std::fputc('\n', stderr);
        bar_open_ = false;
    }
    void Status(const char* text, int number) {
        if (quiet_) return;
        // A negative number is a step with no frame, such as remapping or the end. The bar is
        // ended first so the text starts on its own line; the empty text of finished() only ends
        // the bar.
        if (number < 0) {
            EndBar();
            if (*text != '\0') std::fprintf(stderr, "%s\n", text);
            return;
        }
        const int count = frames_.end - frames_.start + 1;
        // With frames 5 to 14, count is 10; frame 8 gives done 3, shown as "(4 of 10)".
        const int done = number - frames_.start;  // frames finished before this one
        if (!tty_) {
            std::fprintf(stderr, "%s%d (%d of %d)\n", text, number, done + 1, count);
            return;
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        constexpr int kWidth = 30;
        // For 3 done of 10, 3*30/10 gives 9 '#' and 21 '.'; the clamp keeps a number outside the
        // range within the bar, and count 0 draws it empty.
        const int filled = count > 0 ? std::clamp(done * kWidth / count, 0, kWidth) : 0;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(kWidth, '.');
        char estimate[48] = "";
        // The mean time a frame times the frames left: 6 s for 3 done with 7 left gives "about
        // 14.0 s left". Nothing is shown before the first frame is done.
        if (done > 0 && done < count) {
            std::snprintf(estimate, sizeof estimate, ", about %.1f s left", elapsed / done * (count - done));
        }
        // '\r' redraws the same line, and the trailing spaces cover what a longer earlier line
        // left.
        std::fprintf(stderr, "\r[%s] %s%d (%d of %d)%s   ", bar.c_str(), text, number, done + 1, count,
                     estimate);
        std::fflush(stderr);
        bar_open_ = true;
    }

    bool quiet_, tty_;
    FrameSettings frames_;
    std::chrono::steady_clock::time_point start_;
    bool bar_open_ = false;
    std::vector<Kind> kinds_;
};

int Fail(const std::string& line) { return options::Say(kExitFailed, line); }

}  // namespace

int BatchRender(int argc, char** argv) {
    RenderOptions o;
    // Any status but kExitDone has already been said, or asks for no run.
    if (const int status = ReadOptions(argc, argv, o); status != kExitDone) return status;
    if (o.help) {
        PrintUsage(stdout);
        return kExitDone;
    }
    if (o.size) return FullSizeRender(o);
    MatrixSet set{StartingMatrixSet(), FrameSettings{}};
    RunSettings settings;
    settings.workers = o.workers;
    settings.format = o.format;
    settings.mode = o.mode;
    if (o.delay) settings.gif_delay = static_cast<uint16_t>(*o.delay);

    if (!o.matrix.empty()) {
        if (const Result read = LoadMatrixSet(o.matrix, set); !read)
            return Fail(FailureLine(Access::Read, o.matrix, read.reason()));
    }
    FrameSettings& frames = set.frames;
    // Comes after the matrix file is loaded, so the options are merged into the frames it brought.
    if (const int status = MergeFrames(o, frames); status != kExitDone) return status;

    Picture first, second;
    for (int p = 0; p < 2; ++p) {
        const Result read = ReadPictureFile(o.pictures[p], p == 0 ? first : second, o.fit);
        if (!read) return Fail(FailureLine(Access::Read, read.file(), read.reason()));
    }
    std::vector<std::string> inputs = o.pictures;
    if (!o.matrix.empty()) inputs.push_back(o.matrix);
    // One listing of the folder serves the check and the run.
    const pc::CaseBlindListings listings;
    // The matrix file is among the inputs too, so no frame output may replace it; this is checked
    // before anything is written.
    if (const Result clash = CheckInputsAreNotOutputs(inputs, settings.format, frames); !clash)
        return Fail(FailureLine(Access::Write, clash.file(), clash.reason()));

    settings.frames = frames;
    BatchView view(o.quiet, isatty(fileno(stderr)) != 0, frames);
    const RunResult result = RunMorph(set.matrices, settings, first, second, view);
    const bool told = view.Finish();

    if (result.no_memory) return Fail("Not enough memory to run.");
    // When failures were told they name the files, so only the status is returned; otherwise a
    // general text is said.
    if (result.failures > 0 || result.no_scratch || result.bad_settings) {
        if (told) return kExitFailed;
        return Fail(result.frame_failures > 0 ? kMissingFramesText : kMissingTablesText);
    }
    return kExitDone;
}

}  // namespace batch

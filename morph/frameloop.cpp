#include "morph/frameloop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/names.h"
#include "core/scratch.h"
#include "encode/encode.h"
#include "morph/morphasm.h"
#include "morph/warptables.h"
#include "pc/dos_memory.h"
#include "pc/dosfs.h"

using namespace base;
using namespace core;
using namespace encode;

namespace morph {

namespace {

// What one frame showed while a worker rendered it, kept until the frames
// before it are done and it can be told to the view in its turn.
struct FrameRecord {
    bool done = false;
    int restores = 0;
    long pixels = 0;
    std::vector<Result> table_failures, frame_failures;
    Picture frame;
};

// A worker's view: everything goes into the record of the frame in hand.
struct RecordingWorkerView : QuietView {
    FrameRecord* record = nullptr;
    bool in_tables = false;
    void restore() override { ++record->restores; }
    void pixels_done(int count) override { record->pixels += count; }
    void failure(const Result& failure, Told) override {
        (in_tables ? record->table_failures : record->frame_failures).push_back(failure);
    }
};

enum class Telling { FirstOfRun, Every };

// Passes a frame's failures of one kind to the run's tally, as if the frame
// had been rendered by the run itself.
void Replay(FailureTally& run, const std::vector<Result>& failures, Telling telling, RunView& view) {
    for (const Result& failure : failures) {
        if (telling == Telling::Every)
            run.tell(failure, view);
        else
            run.note(failure, view);
    }
}

struct ParallelRun {
    int told = 0;          // frames told to the view, from the start frame on
    bool aborted = false;  // Esc was read between frames
};

// Renders start..end on `workers` threads, each frame with the same pieces
// as the loop of one (each thread with tables of its own beside the
// pictures' tables of the run), and tells the view each frame in order once
// it and the frames before it are done. The colours of an animation go
// into one histogram per worker, summed into `hist`.
ParallelRun RenderInParallel(const Matrices& matrices, const RunSettings& settings, const RenderJob& job,
                             const WarpTables& picture_tables, int workers, Histogram& hist,
                             FailureTally& tables, FailureTally& frames, RunView& view) {
    const FrameSettings& f = settings.frames;
    const int count = f.end - f.start + 1;
    // Frames may run ahead of the one being told by this many, which bounds
    // the finished frames held in memory.
    const int window = 2 * workers;
    std::vector<FrameRecord> records(static_cast<size_t>(count));
    const bool keep_frames = view.shows_frames();
    std::vector<Histogram> worker_hists(static_cast<size_t>(workers), Histogram{});
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0, told = 0;
    bool stop = false;

    auto work = [&](int k) {
        Matrices m = matrices;
        Renderer renderer;
        WarpTables own = picture_tables;
        RecordingWorkerView wview;
        Histogram frame_hist{};
        for (;;) {
            int i;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= count || next < told + window; });
                if (stop || next >= count) return;
                i = next++;
            }
            FrameRecord& record = records[static_cast<size_t>(i)];
            const int a = f.start + i;
            wview.record = &record;
            try {
                FailureTally frame_tables, frame_files;  // every failure reaches the record
                const int w = FrameWeight(a, f.total);
                const std::string fname = FrameName(a, settings.format);
                if (settings.format == OutputFormat::Gif) CLEARHIST(frame_hist);
                wview.in_tables = true;
                WarpMatrix(m, w, own, wview);
                wview.in_tables = false;
                Histogram& h =
                    IsAnimation(settings.format) ? worker_hists[static_cast<size_t>(k)] : frame_hist;
                MORPHASM(renderer, job, own, fname.c_str(), w, h, wview, frame_files);
                if (keep_frames) record.frame = renderer.frame;
            } catch (const std::exception&) {
                // Out of memory for this frame: it is missing, the run goes on.
                const std::string name = FrameName(a, settings.format);
                record.frame_failures.push_back(Result::Fail(Failure::NoMemory, "Unable to write " + name,
                                                             Access::Write, name, "Not enough memory"));
            }
            {
                std::lock_guard lock(mutex);
                record.done = true;
            }
            changed.notify_all();
        }
    };

    ParallelRun run;
    {
        std::vector<std::thread> threads;
        // However the telling ends, the workers are stopped and waited for.
        struct Joiner {
            std::vector<std::thread>& threads;
            std::mutex& mutex;
            std::condition_variable& changed;
            bool& stop;
            ~Joiner() {
                {
                    std::lock_guard lock(mutex);
                    stop = true;
                }
                changed.notify_all();
                for (std::thread& t : threads) t.join();
            }
        } joiner{threads, mutex, changed, stop};
        try {
            for (int k = 0; k < workers; ++k) threads.emplace_back(work, k);
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those there are do the work.
        }
        if (threads.empty()) return run;
        // Each GIF failure names a file of its own; a frame file fails alike for every frame.
        const Telling frame_telling =
            settings.format == OutputFormat::Gif ? Telling::Every : Telling::FirstOfRun;
        for (int i = 0; i < count && !run.aborted; ++i) {
            FrameRecord& record = records[static_cast<size_t>(i)];
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return record.done; });
            }
            view.frame_started(f.start + i);
            for (int r = 0; r < record.restores; ++r) view.restore();
            Replay(tables, record.table_failures, Telling::FirstOfRun, view);
            if (record.pixels > 0) view.pixels_done(static_cast<int>(record.pixels));
            Replay(frames, record.frame_failures, frame_telling, view);
            if (keep_frames) view.frame_written(record.frame);
            record.frame = Picture();
            run.aborted = view.esc_waiting();
            run.told = i + 1;
            {
                std::lock_guard lock(mutex);
                told = run.told;
                stop = run.aborted;
            }
            changed.notify_all();
        }
    }
    for (const Histogram& h : worker_hists)
        for (size_t c = 0; c < h.size(); ++c) hist[c] += h[c];
    return run;
}

}  // namespace

RunResult RunMorph(const Matrices& matrices, const RunSettings& settings, const Picture& first,
                   const Picture& second, RunView& view) {
    RunResult result;
    const FrameSettings& f = settings.frames;
    if (!FramesInOrder(f) || first.size() != kPictureBytes || second.size() != kPictureBytes) {
        result.bad_settings = true;
        return result;
    }
    Matrices m = matrices;
    FailureTally tables, frames;
    // The frames are new names in the output folder: it is listed once for
    // the whole run, not once for each of them.
    const pc::CaseBlindListings listings;
    // Frames are rendered side by side only where nobody watches them one by
    // one: a view that draws the dots shows each frame being made.
    const int workers = view.draws_dots() ? 1 : std::min(settings.workers, f.end - f.start + 1);
    const bool in_memory = settings.keep != nullptr && settings.format == OutputFormat::Fli;
    std::optional<ScratchDir> scratch;
    if (!in_memory) {
        scratch.emplace(".");  // where the frames and the animation go
        if (!scratch->made()) {
            result.no_scratch = true;
            view.failure(scratch->made(), Told::First);
            view.finished();
            return result;
        }
    }
    const std::string at = scratch ? scratch->prefix() : std::string();

    WarpTables warp_tables;
    PictureTables(m, warp_tables, view);

    RunBlock block;
    try {
        block.resize(kRunBlockBytes);
    } catch (const std::bad_alloc&) {
        result.no_memory = true;
        return result;
    }

    TempFrames temp_frames;
    temp_frames.scratch = at;
    // Kept in memory, the frames have nowhere else to go.
    temp_frames.budget = in_memory ? SIZE_MAX : settings.frame_budget;
    RenderJob job{first, second, settings.mode, settings.format, m.max_x, m.max_y, at, &temp_frames};
    Histogram hist{};
    if (IsAnimation(settings.format)) CLEARHIST(hist);
    bool getout = false;
    int a = f.start;
    if (workers > 1) {
        const ParallelRun run =
            RenderInParallel(m, settings, job, warp_tables, workers, hist, tables, frames, view);
        result.frames = run.told;
        a = f.start + run.told;
        getout = run.aborted;
    }
    Renderer renderer;
    for (; a <= f.end && !getout; ++a) {
        if (settings.format == OutputFormat::Gif) CLEARHIST(hist);
        const int w = FrameWeight(a, f.total);
        view.frame_started(a);
        const std::string fname = FrameName(a, settings.format);
        WarpMatrix(m, w, warp_tables, view);
        MORPHASM(renderer, job, warp_tables, fname.c_str(), w, hist, view, frames);
        ++result.frames;
        if (view.esc_waiting()) getout = true;
    }
    result.aborted = getout;
    if (IsAnimation(settings.format)) {
        // An animation with a frame missing would be wrong: it is not made.
        if (!getout && frames.count == 0) {
            const Picture* second_picture = settings.mode == MorphMode::Morph ? &second : nullptr;
            const FlicSources sources{first, second_picture, f.start, f.end, at, &temp_frames};
            const ConvertProgress progress = [&view](int b) { view.converting(b); };
            if (in_memory)
                frames.tell(FlicInMemory(hist, sources, *settings.keep), view);
            else
                frames.tell(settings.format == OutputFormat::Fli
                                ? ConvertFlic(block, hist, sources, progress)
                                : ConvertAnimatedGif(hist, sources, settings.gif_delay, progress),
                            view);
        }
        // Also after Esc or with a frame missing, when no animation read
        // them; frames rendered side by side may lie beyond the last one told.
        DropTempFrames(temp_frames);
    }

    block = RunBlock();
    scratch.reset();
    view.finished();
    result.table_failures = tables.count;
    result.frame_failures = frames.count;
    result.failures = result.table_failures + result.frame_failures;
    return result;
}

}  // namespace morph

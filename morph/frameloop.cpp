#include "morph/frameloop.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/names.h"
#include "core/scratch.h"
#include "encode/encode.h"
#include "morph/morphasm.h"
#include "morph/ordered_pool.h"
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

// Renders start..end on `workers` threads, this one among them between the
// frames it tells, each frame with the same pieces as the loop of one
// (each thread with tables of its own beside the
// pictures' tables of the run), and tells the view each frame in order once
// it and the frames before it are done. The colours of an animation go
// into one histogram per worker, summed into `hist`.
ParallelRun RenderInParallel(const Matrices& matrices, const RunSettings& settings, const RenderJob& job,
                             const WarpTables& picture_tables, int workers, Histogram& hist,
                             FailureTally& tables, FailureTally& frames, RunView& view) {
    const FrameSettings& f = settings.frames;
    const int count = f.end - f.start + 1;
    const bool keep_frames = view.shows_frames();
    std::vector<Histogram> worker_hists(static_cast<size_t>(workers), Histogram{});

    // A worker's own tables and renderer, kept from frame to frame.
    struct Worker {
        Matrices m;
        Renderer renderer;
        WarpTables own;
        RecordingWorkerView wview;
        Histogram frame_hist{};
        Histogram* animation_hist;
    };
    auto start = [&](int k) {
        auto w = std::make_shared<Worker>();
        w->m = matrices;
        w->own = picture_tables;
        w->animation_hist = &worker_hists[static_cast<size_t>(k)];
        return [&, w](size_t i) {
            FrameRecord record;
            const int a = f.start + static_cast<int>(i);
            w->wview.record = &record;
            try {
                FailureTally frame_files;  // every failure reaches the record
                const int weight = FrameWeight(a, f.total);
                const std::string fname = FrameName(a, settings.format);
                if (settings.format == OutputFormat::Gif) CLEARHIST(w->frame_hist);
                w->wview.in_tables = true;
                WarpMatrix(w->m, weight, w->own, w->wview);
                w->wview.in_tables = false;
                Histogram& h = IsAnimation(settings.format) ? *w->animation_hist : w->frame_hist;
                MORPHASM(w->renderer, job, w->own, fname.c_str(), weight, h, w->wview, frame_files);
                if (keep_frames) record.frame = w->renderer.frame;
            } catch (const std::exception&) {
                // Out of memory for this frame: it is missing, the run goes on.
                const std::string name = FrameName(a, settings.format);
                record.frame_failures.push_back(Result::Fail(Failure::NoMemory, "Unable to write " + name,
                                                             Access::Write, name, "Not enough memory"));
            }
            w->wview.record = nullptr;
            return record;
        };
    };

    // Each GIF failure names a file of its own; a frame file fails alike for every frame.
    const Telling frame_telling = settings.format == OutputFormat::Gif ? Telling::Every : Telling::FirstOfRun;
    ParallelRun run;
    auto take = [&](size_t i, FrameRecord& record) {
        view.frame_started(f.start + static_cast<int>(i));
        for (int r = 0; r < record.restores; ++r) view.restore();
        Replay(tables, record.table_failures, Telling::FirstOfRun, view);
        if (record.pixels > 0) view.pixels_done(static_cast<int>(record.pixels));
        Replay(frames, record.frame_failures, frame_telling, view);
        if (keep_frames) view.frame_written(record.frame);
        run.aborted = view.esc_waiting();
        run.told = static_cast<int>(i) + 1;
        return !run.aborted;
    };
    PoolSettings pool;
    pool.workers = workers;
    pool.item_bytes = keep_frames ? kPictureBytes : 0;
    RunInOrder(static_cast<size_t>(count), pool, start, take);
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
        // Taken now, so that a run without the memory fails before its first
        // frame; filled only by the FLI conversion that uses it, so that
        // every other run leaves its pages untouched.
        block.reserve(kRunBlockBytes);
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
    // Only for the frames the workers left: their pictures are not touched otherwise.
    std::optional<Renderer> renderer;
    if (a <= f.end && !getout) renderer.emplace();
    for (; a <= f.end && !getout; ++a) {
        if (settings.format == OutputFormat::Gif) CLEARHIST(hist);
        const int w = FrameWeight(a, f.total);
        view.frame_started(a);
        const std::string fname = FrameName(a, settings.format);
        WarpMatrix(m, w, warp_tables, view);
        MORPHASM(*renderer, job, warp_tables, fname.c_str(), w, hist, view, frames);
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

#include "morph/frameloop.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/names.h"
#include "encode/encode.h"
#include "morph/morphasm.h"
#include "morph/warptables.h"
#include "pc/dosfs.h"

namespace {

void DeleteTables(std::initializer_list<const char*> names, const std::string& dir = "") {
    for (const char* name : names) {
        const std::string path = dir + name;
        if (pc::dos_exists(path)) pc::dos_delete(path);
    }
}

const std::initializer_list<const char*> kFrameTables = {"MTX3.DAT", "MTX4.DAT", "MTX5.DAT", "MTX6.DAT"};

// What one frame showed while a worker rendered it, kept until the frames
// before it are done and it can be told to the view in its turn.
struct FrameRecord {
    bool done = false;
    int restores = 0;
    long pixels = 0;
    int table_failures = 0, frame_failures = 0;  // counted
    std::vector<std::string> tables_told, frames_told;
    Picture frame;
};

// A worker's view: everything goes into the record of the frame in hand.
struct RecordingWorkerView : QuietView {
    FrameRecord* record = nullptr;
    bool in_tables = false;
    void restore() override { ++record->restores; }
    void pixels_done(int count) override { record->pixels += count; }
    void failure(const std::string& text) override {
        (in_tables ? record->tables_told : record->frames_told).push_back(text);
    }
};

// A directory of the worker's own for the tables of its frames, made beside
// the outputs and removed with them.
class WorkerDir {
  public:
    WorkerDir() {
        char name[] = "ZENTX-XXXXXX";
        if (mkdtemp(name) != nullptr) path_ = name;
    }
    ~WorkerDir() {
        if (path_.empty()) return;
        DeleteTables(kFrameTables, prefix());
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    WorkerDir(const WorkerDir&) = delete;
    WorkerDir& operator=(const WorkerDir&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string prefix() const { return path_ + "/"; }

  private:
    std::string path_;
};

// Adds a frame's failures of one kind to the run's. A tally that tells only
// its first failure tells it if this frame has the run's first one.
void Replay(FailureTally& run, int count, const std::vector<std::string>& told, bool tell_all,
            RunView& view) {
    if (tell_all) {
        for (const std::string& text : told) view.failure(text);
    } else if (run.count == 0 && !told.empty()) {
        view.failure(told.front());
    }
    run.count += count;
}

// Renders start..end on `workers` threads, each frame with the same pieces
// as the loop of one, and tells the view each frame in order once it and the
// frames before it are done. FLI colours go into one histogram per worker,
// summed into `hist`. Returns the frames told.
int RenderInParallel(const Matrices& matrices, const RunSettings& settings, const RenderJob& job,
                     const std::vector<std::unique_ptr<WorkerDir>>& dirs, Histogram& hist,
                     FailureTally& tables, FailureTally& frames, RunView& view) {
    const int workers = static_cast<int>(dirs.size());
    const FrameSettings& f = settings.frames;
    const int count = f.end - f.start + 1;
    // Frames may run ahead of the one being told by this many, which bounds
    // the finished frames held in memory.
    const int window = 2 * workers;
    std::vector<FrameRecord> records(static_cast<size_t>(count));
    std::vector<Histogram> worker_hists(static_cast<size_t>(workers), Histogram{});
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0, told = 0;
    bool stop = false;

    auto work = [&](int k) {
        Matrices m = matrices;
        Renderer renderer;
        RenderJob own = job;
        own.tables = dirs[static_cast<size_t>(k)]->prefix();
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
                FailureTally frame_tables, frame_files;
                const int w = FrameWeight(a, f.total);
                const std::string fname = FrameName(a, settings.format);
                if (settings.format == OutputFormat::Gif) CLEARHIST(frame_hist);
                wview.in_tables = true;
                WarpMatrix(m, w, own.tables, wview, frame_tables);
                wview.in_tables = false;
                Histogram& h =
                    settings.format == OutputFormat::Fli ? worker_hists[static_cast<size_t>(k)] : frame_hist;
                MORPHASM(renderer, own, fname.c_str(), w, h, wview, frame_files);
                record.table_failures = frame_tables.count;
                record.frame_failures = frame_files.count;
                record.frame = renderer.frame;
            } catch (const std::exception&) {
                // Out of memory for this frame: it is missing, the run goes on.
                record.frames_told.push_back("Not enough memory for " + FrameName(a, settings.format));
                record.frame_failures = 1;
            }
            {
                std::lock_guard lock(mutex);
                record.done = true;
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> threads;
    for (int k = 0; k < workers; ++k) threads.emplace_back(work, k);
    const bool tell_every_frame_failure = settings.format == OutputFormat::Gif;
    bool getout = false;
    for (int i = 0; i < count && !getout; ++i) {
        FrameRecord& record = records[static_cast<size_t>(i)];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return record.done; });
        }
        view.frame_started(f.start + i);
        for (int r = 0; r < record.restores; ++r) view.restore();
        Replay(tables, record.table_failures, record.tables_told, false, view);
        if (record.pixels > 0) view.pixels_done(static_cast<int>(record.pixels));
        Replay(frames, record.frame_failures, record.frames_told, tell_every_frame_failure, view);
        if (!record.frame.empty()) view.frame_written(record.frame);
        record.frame = Picture();
        getout = view.esc_waiting();
        {
            std::lock_guard lock(mutex);
            told = i + 1;
            stop = getout;
        }
        changed.notify_all();
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
    for (const Histogram& h : worker_hists)
        for (size_t c = 0; c < h.size(); ++c) hist[c] += h[c];
    return told;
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

    DeleteTables({"MTX1.DAT", "MTX2.DAT"});
    view.restore();
    tables.note(WriteTable("MTX1.DAT", m, 1, TableParts::Both, view), view);
    view.restore();
    tables.note(WriteTable("MTX2.DAT", m, 2, TableParts::Both, view), view);

    RunBlock block;
    try {
        block.resize(kRunBlockBytes);
    } catch (const std::bad_alloc&) {
        result.no_memory = true;
        DeleteTables({"MTX1.DAT", "MTX2.DAT"});
        return result;
    }

    RenderJob job{first, second, settings.mode, settings.format, m.max_x, m.max_y, ""};
    Histogram hist{};
    if (settings.format == OutputFormat::Fli) CLEARHIST(hist);
    bool getout = false;
    int a = f.start;
    // Frames are rendered side by side only where nobody watches them one by
    // one: a view that draws the dots shows each frame being made.
    const int workers = view.draws_dots() ? 1 : std::min(settings.workers, f.end - f.start + 1);
    std::vector<std::unique_ptr<WorkerDir>> dirs;
    for (int k = 0; k < workers && workers > 1; ++k) {
        dirs.push_back(std::make_unique<WorkerDir>());
        if (!dirs.back()->ok()) {
            dirs.clear();  // nowhere to put their tables: one frame at a time
            break;
        }
    }
    if (!dirs.empty()) {
        const int told = RenderInParallel(m, settings, job, dirs, hist, tables, frames, view);
        result.frames = told;
        a = f.start + told;
        getout = a <= f.end;
    }
    Renderer renderer;
    for (; a <= f.end && !getout; ++a) {
        if (settings.format == OutputFormat::Gif) CLEARHIST(hist);
        const int w = FrameWeight(a, f.total);
        view.frame_started(a);
        const std::string fname = FrameName(a, settings.format);
        WarpMatrix(m, w, "", view, tables);
        MORPHASM(renderer, job, fname.c_str(), w, hist, view, frames);
        ++result.frames;
        if (view.esc_waiting()) getout = true;
    }
    result.aborted = getout;
    if (settings.format == OutputFormat::Fli) {
        if (!getout) {
            const FlicSources sources{first, settings.mode == MorphMode::Morph ? &second : nullptr, f.start,
                                      f.end};
            frames.tell(ConvertFlic(block, hist, sources, [&view](int b) { view.converting(b); }), view);
        } else {
            // No animation will read them; frames rendered side by side may
            // have been written beyond the last one told.
            DeleteTempFrames(f.start, dirs.empty() ? a - 1 : f.end);
        }
    }

    block = RunBlock();
    dirs.clear();
    // The tables go before the return to the start directory: they are
    // removed where they were written.
    DeleteTables({"MTX1.DAT", "MTX2.DAT", "MTX3.DAT", "MTX4.DAT", "MTX5.DAT", "MTX6.DAT"});
    if (!settings.home.empty()) pc::dos_chdir(settings.home);
    view.finished();
    result.table_failures = tables.count;
    result.frame_failures = frames.count;
    result.failures = result.table_failures + result.frame_failures;
    return result;
}

#include "morph/frameloop.h"

#include <cstdint>
#include <new>
#include <string>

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
            const FlicSources sources{first, settings.mode == MorphMode::Morph ? &second : nullptr, f.start, f.end};
            frames.tell(ConvertFlic(block, hist, sources, [&view](int b) { view.converting(b); }), view);
        } else {
            DeleteTempFrames(f.start, a - 1);  // no animation will read them
        }
    }

    block = RunBlock();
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

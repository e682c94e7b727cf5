// The door to the matching module: the module is looked for beside the
// program (then where an installed program keeps it), loaded the first
// time matching is asked for and kept, and called through its one plain
// entry point. Without it, matching says why it cannot be had.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "match/match.h"
#include "module/entry.h"

using namespace base;

namespace match {
namespace {

// The reason Load gives when the program was built without ZENTIX_MATCH_MODULE; no module is then
// looked for at all.
constexpr const char* kNotBuilt = "Matching is not built into this program";

using RunEntry = int (*)(ZentixMatchCall*);
using VersionEntry = int (*)();

// Set by Load alone, and only once the module's version matches; while it stays null, `failure`
// holds the reason that Loaded reports.
RunEntry run = nullptr;
std::string failure;

// The folder of the running program, from the kernel: never the current
// directory or a search path, so that no other file is loaded by that name.
[[maybe_unused]] std::string ProgramFolder() {
    // readlink writes no terminator, so one byte is kept free for the one written below; a result
    // of 0 or less gives an empty folder, which Load reports.
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    std::string folder(path);
    // "/usr/bin/prog" gives "/usr/bin"; a path without a slash gives an empty folder.
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// Runs once, under Loaded's call_once. It ends either with `run` set or with a message in
// `failure`.
void Load() {
#ifndef ZENTIX_MATCH_MODULE
    failure = kNotBuilt;
#else
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        failure = "Matching is not available: this program's folder cannot be found";
        return;
    }
    // Tried in this order, and the first that opens is kept, so a module beside the program wins
    // over an installed one.
    const std::string places[] = {folder + "/zentix_match.so", folder + "/../lib/zentix/zentix_match.so"};
    void* module = nullptr;
    std::string why;
    for (const std::string& place : places) {
        // A missing file leaves `why` empty, so when neither place exists the message speaks of
        // the install; otherwise it carries the last dlopen error.
        if (access(place.c_str(), F_OK) != 0) continue;
        // RTLD_NOW resolves every symbol here, so an incomplete module fails at load and not
        // halfway through a match; RTLD_LOCAL keeps its symbols from other libraries.
        module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) break;
        const char* error = dlerror();
        why = error ? error : place;
    }
    if (!module) {
        failure = why.empty()
                      ? "Matching is not available: zentix_match.so is not installed beside this program"
                      : "Matching is not available: " + why;
        return;
    }
    const auto version = reinterpret_cast<VersionEntry>(dlsym(module, ZENTIX_MATCH_VERSION_ENTRY));
    const auto entry = reinterpret_cast<RunEntry>(dlsym(module, ZENTIX_MATCH_ENTRY));
    if (!version || !entry) {
        failure = "Matching is not available: zentix_match.so is not a matching module";
        return;
    }
    // The version is compared before `run` is set, because the layout of the call depends on it.
    if (version() != ZENTIX_MATCH_VERSION) {
        failure = "Matching is not available: zentix_match.so is of another version than this program";
        return;
    }
    // Kept loaded for the rest of the run.
    run = entry;
#endif
}

// call_once makes Load run once even when several threads ask; every later call returns the first
// outcome without looking again.
Result Loaded() {
    static std::once_flag once;
    std::call_once(once, Load);
    return run ? Result::Ok() : Result::Fail(Failure::CannotRead, failure, Access::Read);
}

// The module reads width * height * 3 bytes through the pointer, so the size must match exactly:
// 960 by 600 needs 1,728,000 bytes.
bool Fits(const photo::Image* image) {
    return image && image->width > 0 && image->height > 0 &&
           image->bgr.size() == static_cast<size_t>(image->width) * image->height * 3;
}

// Only borrows the pixels, so the image must outlive the call.
ZentixMatchPicture Plain(const photo::Image& image) {
    return ZentixMatchPicture{image.width, image.height, image.bgr.data()};
}

// Bridges the C callback to the std::function that `user` points at: 1 carries on, 0 stops.
int Tell(void* user, int percent) { return (*static_cast<const Progress*>(user))(percent) ? 1 : 0; }

// The call for `task`, the matrices copied in. Large: kept off the stack.
std::unique_ptr<ZentixMatchCall> CallFor(int task, const Request& request, const core::Matrices& m) {
    // Zeroing leaves the callback null, the error empty and the second picture absent unless they
    // are set below.
    auto call = std::make_unique<ZentixMatchCall>();
    std::memset(call.get(), 0, sizeof *call);
    call->version = ZENTIX_MATCH_VERSION;
    call->size = sizeof *call;
    call->task = task;
    call->first = Plain(*request.first);
    if (request.second) call->second = Plain(*request.second);
    call->faces = request.faces ? 1 : 0;
    call->columns = m.max_x;
    call->rows = m.max_y;
    // The whole kMaxLines square is copied, not just the counts in use; index 0 stays zero.
    for (int c = 1; c <= core::kMaxLines; ++c) {
        for (int r = 1; r <= core::kMaxLines; ++r) {
            call->x1[c][r] = m.x[1][c][r];
            call->y1[c][r] = m.y[1][c][r];
            call->x2[c][r] = m.x[2][c][r];
            call->y2[c][r] = m.y[2][c][r];
        }
    }
    if (request.progress) {
        call->progress = Tell;
        // The C side takes a plain void*; Tell casts it back to const.
        call->user = const_cast<Progress*>(&request.progress);
    }
    return call;
}

// FAILED, REFUSED and any unknown code fall to the default, which uses the module's text when its
// first byte is set.
Result Outcome(int outcome, const ZentixMatchCall& call) {
    switch (outcome) {
        case ZENTIX_MATCH_DONE:
            return Result::Ok();
        case ZENTIX_MATCH_CANCELLED:
            return Result::Fail(Failure::Refused, kCancelled, Access::Read);
        case ZENTIX_MATCH_NO_MEMORY:
            return Result::Fail(Failure::NoMemory, kNoMemory, Access::Read);
        default:
            return Result::Fail(Failure::Refused, call.error[0] ? call.error : "Matching failed",
                                Access::Read);
    }
}

// `second` says whether the second picture is required, as it is for matching but not for laying a
// face grid.
Result CheckRequest(const Request& request, const core::Matrices& m, bool second) {
    if (!Fits(request.first) || (second && !Fits(request.second)))
        return Result::Fail(Failure::Refused, "A picture to match is missing", Access::Read);
    if (second &&
        (request.first->width != request.second->width || request.first->height != request.second->height))
        return Result::Fail(Failure::Refused, "The two pictures are not of one size", Access::Read);
    if (m.max_x < 2 || m.max_y < 2 || m.max_x > core::kMaxLines || m.max_y > core::kMaxLines)
        return Result::Fail(Failure::Refused, "The matrix has not 2 to 32 columns and rows", Access::Read);
    return Result::Ok();
}

}  // namespace

// 960 by 600 is the editor's 320 by 200 scaled by 3.
photo::Target WorkingTarget(photo::Fit fit) { return photo::Target{960, 600, fit}; }

Result MatchingAvailable() { return Loaded(); }

Result MatchSecond(const Request& request, core::Matrices& m) {
    if (Result loaded = Loaded(); !loaded) return loaded;
    if (Result checked = CheckRequest(request, m, true); !checked) return checked;
    const std::unique_ptr<ZentixMatchCall> call = CallFor(ZENTIX_MATCH_SECOND, request, m);
    const int outcome = run(call.get());
    // On any other outcome `m` is left untouched; after DONE only matrix 2 within the counts is
    // copied back.
    if (outcome != ZENTIX_MATCH_DONE) return Outcome(outcome, *call);
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            m.x[2][c][r] = call->x2[c][r];
            m.y[2][c][r] = call->y2[c][r];
        }
    }
    return Result::Ok();
}

Result LayFaceGrid(const Request& request, int columns, int rows, core::Matrices& m) {
    if (Result loaded = Loaded(); !loaded) return loaded;
    // The counts are clamped on a copy, so a failed call leaves `m` as it was; 1 column becomes 2.
    core::Matrices asked = m;
    asked.max_x = static_cast<int16_t>(std::clamp(columns, 2, core::kMaxLines));
    asked.max_y = static_cast<int16_t>(std::clamp(rows, 2, core::kMaxLines));
    if (Result checked = CheckRequest(request, asked, false); !checked) return checked;
    const std::unique_ptr<ZentixMatchCall> call = CallFor(ZENTIX_MATCH_FACE_GRID, request, asked);
    const int outcome = run(call.get());
    if (outcome != ZENTIX_MATCH_DONE) return Outcome(outcome, *call);
    // The module may lay fewer columns and rows than were asked for, and these become the new
    // counts.
    m.max_x = static_cast<int16_t>(call->columns);
    m.max_y = static_cast<int16_t>(call->rows);
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            m.x[1][c][r] = call->x1[c][r];
            m.y[1][c][r] = call->y1[c][r];
            m.x[2][c][r] = call->x2[c][r];
            m.y[2][c][r] = call->y2[c][r];
        }
    }
    return Result::Ok();
}

core::Matrices EvenGrid(int columns, int rows) {
    core::Matrices m;
    m.max_x = static_cast<int16_t>(std::clamp(columns, 2, core::kMaxLines));
    m.max_y = static_cast<int16_t>(std::clamp(rows, 2, core::kMaxLines));
    for (int k = 1; k <= 2; ++k) {
        for (int c = 1; c <= m.max_x; ++c) {
            for (int r = 1; r <= m.max_y; ++r) {
                // With integer division, 9 columns give x = 0, 39, 79, ... 319 for matrix 1 and
                // the same plus 320 for matrix 2; 7 rows give y = 0, 33, ... 199.
                m.x[k][c][r] = static_cast<int16_t>((c - 1) * 319 / (m.max_x - 1) + 320 * (k - 1));
                m.y[k][c][r] = static_cast<int16_t>((r - 1) * 199 / (m.max_y - 1));
            }
        }
    }
    return m;
}

}  // namespace match

// The steps of matrix changes, each with both of its sides, so that a step
// taken back gives exactly the matrices it started from.
#include "editor/history.h"

#include <cstring>
#include <deque>

#include "editor/editor_state.h"
#include "editor/matrix_edit.h"
#include "editor/model.h"
#include "editor/panel.h"

using namespace core;

namespace editor {

namespace {

// The user's two matrices and their counts; matrix 0 is the renderer's.
struct Points {
    int16_t x[2][kMaxLines + 1][kMaxLines + 1], y[2][kMaxLines + 1][kMaxLines + 1];
    int16_t max_x, max_y;
};

Points PointsOf(const Matrices& m) {
    Points p;
    std::memcpy(p.x, m.x[1], sizeof p.x);
    std::memcpy(p.y, m.y[1], sizeof p.y);
    p.max_x = m.max_x;
    p.max_y = m.max_y;
    return p;
}

bool SamePoints(const Points& a, const Points& b) {
    return a.max_x == b.max_x && a.max_y == b.max_y && std::memcmp(a.x, b.x, sizeof a.x) == 0 &&
           std::memcmp(a.y, b.y, sizeof a.y) == 0;
}

struct Step {
    Points before, after;
    FrameSettings frames_before, frames_after;
};

struct History {
    std::deque<Step> steps;  // the oldest first
    size_t done = 0;         // steps[done..] were taken back
};

History& history() {
    static History h;
    return h;
}

void ResetHistory() { history() = {}; }

[[maybe_unused]] const bool history_registered = RegisterStateReset(StateGroup::History, ResetHistory);

bool SameFrames(const FrameSettings& a, const FrameSettings& b) {
    return a.total == b.total && a.start == b.start && a.end == b.end;
}

// The matrices of a step's one side, and its frame settings when the step
// changed them, taken and shown as Load Matrix shows them.
void Show(const Points& p, const Step& step, const FrameSettings& frames) {
    const bool frames_changed = !SameFrames(step.frames_before, step.frames_after);
    MatrixSet set{GatherMatrices(), frames_changed ? frames : GatherFrames()};
    std::memcpy(set.matrices.x[1], p.x, sizeof p.x);
    std::memcpy(set.matrices.y[1], p.y, sizeof p.y);
    set.matrices.max_x = p.max_x;
    set.matrices.max_y = p.max_y;
    CommitMatrixSet(set);
    Change = 1;
    if (frames_changed) ShowFrameValues();
    DrawMatrix();
}

}  // namespace

void RecordMatrixChange(const MatrixSet& before) {
    Step step{PointsOf(before.matrices), PointsOf(GatherMatrices()), before.frames, GatherFrames()};
    if (SamePoints(step.before, step.after) && SameFrames(step.frames_before, step.frames_after)) return;
    History& h = history();
    h.steps.resize(h.done);
    h.steps.push_back(step);
    ++h.done;
    if (h.steps.size() > static_cast<size_t>(kMostSteps)) {
        h.steps.pop_front();
        --h.done;
    }
}

bool UndoMatrixChange() {
    History& h = history();
    if (h.done == 0) return false;
    --h.done;
    const Step& step = h.steps[h.done];
    Show(step.before, step, step.frames_before);
    return true;
}

bool RedoMatrixChange() {
    History& h = history();
    if (h.done == h.steps.size()) return false;
    const Step& step = h.steps[h.done];
    ++h.done;
    Show(step.after, step, step.frames_after);
    return true;
}

int StepsToUndo() { return static_cast<int>(history().done); }

int StepsToRedo() { return static_cast<int>(history().steps.size() - history().done); }

}  // namespace editor

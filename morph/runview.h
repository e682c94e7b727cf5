// How a rendering run shows itself. The editing screen draws its dots,
// frames and progress texts in the panel's message area; batch rendering has
// no screen and reports progress on the terminal instead. One frame loop
// serves both: it tells the view what happens, the view decides how it looks.
#pragma once
#include <string>

#include "base/result.h"
#include "core/picture.h"

namespace morph {

// The progress texts, shown before the frame number.
inline constexpr const char* kMorphingText = "Morphing frame: ";
inline constexpr const char* kRemappingText = "Re-mapping colors. Please wait.";
inline constexpr const char* kConvertingText = "Converting frame: ";
// The texts shown at the end of a run in which some file could not be written.
inline constexpr const char* kMissingFramesText = "Some frames could not be written.";
inline constexpr const char* kMissingTablesText = "Some frames were not warped.";

// Whether a failure of its kind was told before in this run. The screen
// shows the first only (the same one would follow for every frame); a
// view that sums up the run hears of every one.
enum class Told { First, Again };

struct RunView {
    virtual ~RunView() = default;
    virtual void frame_started(int a) = 0;  // frame a is about to be rendered
    virtual void restore() = 0;             // a new warp table begins: the dots of the last one vanish
    virtual void dot(int x, int y) = 0;     // a warp-table value plotted on the first picture
    // False for a view that draws no dots: the tables are then built without a call per value.
    virtual bool draws_dots() const { return true; }
    virtual void pixels_done(int count) = 0;  // output pixels of the warp, a line at a time
    virtual void frame_written(const core::Picture& frame) = 0;  // the finished frame, to be shown
    // False for a view that shows no frames: frames rendered side by side are then not kept for it.
    virtual bool shows_frames() const { return true; }
    virtual void converting(int frame) = 0;  // the animation is being made: frame, or -1 for the palette
    virtual void finished() = 0;             // the run is over: progress texts go
    virtual void failure(const base::Result& failure, Told told) = 0;  // a file could not be written
    virtual bool esc_waiting() = 0;  // between frames: a key was waiting; read it; true when it was Esc
};

// Shows nothing and reads no keys; views that show little start from it.
struct QuietView : RunView {
    void frame_started(int) override {}
    void restore() override {}
    void dot(int, int) override {}
    bool draws_dots() const override { return false; }
    void pixels_done(int) override {}
    void frame_written(const core::Picture&) override {}
    bool shows_frames() const override { return false; }
    void converting(int) override {}
    void finished() override {}
    void failure(const base::Result&, Told) override {}
    bool esc_waiting() override { return false; }
};

// Failures of one kind in a run, every one counted and passed on.
struct FailureTally {
    int count = 0;
    // A failure like the ones before it: only the first of the run is new.
    void note(const base::Result& result, RunView& view) {
        if (!result) view.failure(result, count++ == 0 ? Told::First : Told::Again);
    }
    // A failure that names a file of its own: each one is new.
    void tell(const base::Result& result, RunView& view) {
        if (result) return;
        ++count;
        view.failure(result, Told::First);
    }
};

}  // namespace morph

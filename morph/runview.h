// How a rendering run shows itself. The editing screen draws its dots,
// frames and progress texts in the panel's message area; batch rendering has
// no screen and reports progress on the terminal instead. One frame loop
// serves both.
#pragma once

struct RunView {
    virtual ~RunView() = default;
    // Progress text: clear bar(202, 255, clear_right, 285), draw `text` at
    // (202, 255) and, when number >= 0, the number at (362, 255); triplex
    // font size 1, colour 15.
    virtual void status(const char* text, int number, int clear_right) = 0;
    // Clear bar(202, 290, clear_right, 312).
    virtual void clear_band(int clear_right) = 0;
    virtual void dot(int x, int y) = 0;  // a warp-table value plotted on the first picture
    virtual void restore() = 0;          // XCOPY: the dots vanish
    virtual void show_frame() = 0;       // SHOWPIC of slot 0 in the left half
    virtual void pixel_done() = 0;       // the first byte of display memory flickers
    // `count` output pixels at once (the renderer reports a line at a time);
    // a view without a display overrides it to skip the per-pixel calls.
    virtual void pixels_done(int count) {
        for (int i = 0; i < count; ++i) pixel_done();
    }
    virtual bool esc_waiting() = 0;              // a key was waiting: read it; true when it was Esc
    virtual void failure(const char* text) = 0;  // a file could not be written: tell the user
    // False for a view that draws no dots: the tables are then built without a call per value.
    virtual bool draws_dots() const { return true; }
};

// Shows nothing and reads no keys; views that show little start from it.
struct QuietView : RunView {
    void status(const char*, int, int) override {}
    void clear_band(int) override {}
    void dot(int, int) override {}
    bool draws_dots() const override { return false; }
    void restore() override {}
    void show_frame() override {}
    void pixel_done() override {}
    void pixels_done(int) override {}
    bool esc_waiting() override { return false; }
    void failure(const char*) override {}
};

// The view of the run in progress (the editing screen unless batch rendering).
extern RunView* View;

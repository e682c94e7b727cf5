#include "morph/frameloop.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "editor/graph.h"
#include "editor/zentx.h"
#include "encode/encode.h"
#include "morph/morphasm.h"
#include "morph/warptables.h"
#include "pc/display.h"
#include "pc/dosfs.h"
#include "pc/input.h"

namespace {

QuietView quiet_view;  // the view outside a run

// The editing screen: progress in the panel's message area, dots and frames
// on the first picture.
class ScreenView : public RunView {
  public:
    void status(const char* text, int number, int clear_right) override {
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
        setcolor(15);
        setfillstyle(SOLID_FILL, 14);
        bar(202, 255, clear_right, 285);
        outtextxy(202, 255, text);
        if (number >= 0) outtextxy(362, 255, std::to_string(number).c_str());
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        pc::pump();
    }
    void clear_band(int clear_right) override {
        setfillstyle(SOLID_FILL, 14);
        bar(202, 290, clear_right, 312);
        if (!failure_.empty()) DrawFailure();
    }
    void dot(int x, int y) override {
        if (x < 0 || x > 319 || y < 0 || y > 199) return;
        putpixel(x, y, 15);
        if (++dots_ % 1024 == 0) pc::pump();
    }
    void restore() override {
        XCOPY();
        pc::pump();
    }
    void show_frame() override {
        SHOWPIC(0, 0);
        pc::pump();
    }
    void pixel_done() override { pixels_done(1); }
    void pixels_done(int count) override {
        // The byte at the start of display memory counts up with every output
        // pixel: the eight pixels at the top left corner flicker while a warp
        // runs. Its bits go to the lowest bit of their colours.
        const unsigned before = flicker_;
        flicker_ += static_cast<unsigned>(count);
        if ((before >> 6) == (flicker_ >> 6)) return;
        uint8_t* top = pc::page(0);
        if (top == nullptr) return;
        const unsigned bits = (flicker_ >> 6) & 0xFF;
        for (int i = 0; i < 8; ++i) {
            top[i] = static_cast<uint8_t>((top[i] & ~1u) | ((bits >> (7 - i)) & 1u));
        }
        if ((before >> 14) != (flicker_ >> 14)) pc::pump();
    }
    bool esc_waiting() override { return pc::con_kbhit() && pc::con_getch() == 27; }
    void failure(const char* text) override {
        failure_ = text;
        DrawFailure();
    }

  private:
    void DrawFailure() {
        setfillstyle(SOLID_FILL, 14);
        bar(202, 290, 602, 312);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        setcolor(15);
        outtextxy(206, 296, failure_.c_str());
        pc::pump();
    }

    std::string failure_;
    unsigned flicker_ = 0;
    unsigned dots_ = 0;
};

void DeleteTables(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (pc::dos_exists(name)) pc::dos_delete(name);
    }
}

}  // namespace

RunView* View = &quiet_view;

int FrameWeight(int a, int total) { return static_cast<int>(int32_t{a} * 256 / (int32_t{total} + 1)); }

std::string FrameName(int a, int out_format) {
    static const char* const kExtensions[4] = {"", "TGA", "GIF", "TFM"};
    char fname[16];
    const char* ext = (out_format >= 1 && out_format <= 3) ? kExtensions[out_format] : "TGA";
    std::snprintf(fname, sizeof fname, "MORPH%03d.%s", a % 1000, ext);
    return fname;
}

RunResult RunMorph() {
    RunResult result;
    TableFailures = 0;
    FrameFailures = 0;
    // The loop relies on these; a matrix file may have brought others.
    if (!(1 <= Start_Frame && Start_Frame <= End_Frame && End_Frame <= Total_Frames && Total_Frames <= 255)) {
        result.bad_settings = true;
        return result;
    }

    DeleteTables({"MTX1.DAT", "MTX2.DAT"});
    View->restore();
    WriteTable("MTX1.DAT", 1, 0);
    View->restore();
    WriteTable("MTX2.DAT", 2, 0);

    RunBlock block;
    try {
        block.resize(kRunBlockBytes);
    } catch (const std::bad_alloc&) {
        result.no_memory = true;
        DeleteTables({"MTX1.DAT", "MTX2.DAT"});
        return result;
    }
    RunBlock& MemHandle = block;

    if (OutFormat == 3) CLEARHIST(MemHandle);
    bool getout = false;
    int a = Start_Frame;
    for (; a <= End_Frame && !getout; ++a) {
        if (OutFormat == 2) CLEARHIST(MemHandle);
        const int w = FrameWeight(a, Total_Frames);
        View->status("Morphing frame: ", a, 402);
        const std::string fname = FrameName(a, OutFormat);
        View->clear_band(402);
        WarpMatrix(w);
        MORPHASM(fname.c_str(), Max_X, Max_Y, w, MemHandle, OutFormat, Mode);
        ++result.frames;
        if (View->esc_waiting()) getout = true;
    }
    result.aborted = getout;
    if (OutFormat == 3) {
        if (!getout) {
            if (ConvertFlic(MemHandle) != 0) ++result.frame_failures;  // already reported
        } else {
            DeleteTempFrames(Start_Frame, a - 1);  // no animation will read them
        }
    }

    block = RunBlock();
    // The tables go before the return to the start directory: they are
    // removed where they were written.
    DeleteTables({"MTX1.DAT", "MTX2.DAT", "MTX3.DAT", "MTX4.DAT", "MTX5.DAT", "MTX6.DAT"});
    pc::dos_chdir(curdir);
    View->status("", -1, 402);
    result.table_failures = TableFailures;
    result.frame_failures += FrameFailures;
    result.failures = result.table_failures + result.frame_failures;
    return result;
}

void GoMorph() {
    MouseOff();
    ScreenView screen;
    RunView* const previous = View;
    View = &screen;
    const RunResult result = RunMorph();
    View = previous;

    if (result.no_memory) {
        MouseOff();
        setcolor(15);
        setfillstyle(SOLID_FILL, 14);
        bar(202, 255, 402, 285);
        // Printed from the first text cell, as the console output of the run time would.
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        outtextxy(0, 0, "Not enough conventional ram to run program.");
        char left[64];
        std::snprintf(left, sizeof left, "There are only %i paragraphs left.", 0);
        outtextxy(0, 28, left);
        pc::pump();
        pc::con_getch();
        pc::mouse_reset();
        bar(202, 255, 402, 285);
        DrawMatrix();
        MouseOn();
        return;
    }

    DrawMatrix();
    const char* end_text = nullptr;
    if (result.bad_settings) end_text = "Frame settings out of range.";
    if (result.table_failures > 0) end_text = kMissingTablesText;
    if (result.frame_failures > 0) end_text = kMissingFramesText;
    if (end_text != nullptr) {
        setfillstyle(SOLID_FILL, 14);
        bar(202, 250, 602, 312);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        setcolor(15);
        outtextxy(206, 252, end_text);
    }
    while (pc::con_kbhit()) pc::con_getch();
    MouseOn();
}

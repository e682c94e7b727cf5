// The "Go" button: the model gathered into a run, the run shown on the
// editing screen, the screen put back afterwards.
#include "editor/gomorph.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/names.h"
#include "core/picture.h"
#include "editor/edit_screen.h"
#include "editor/editor_state.h"
#include "editor/graph.h"
#include "editor/matrix_edit.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "editor/store.h"
#include "editor/value_entry.h"
#include "morph/frameloop.h"
#include "pc/display.h"
#include "pc/dosfs.h"
#include "pc/events.h"
#include "pc/input.h"

using namespace base;
using namespace core;
using namespace morph;

namespace editor {

namespace {

// Where the run shows itself: the message area of the panel.
constexpr int kStatusX = 202, kStatusY = 255, kStatusBottom = 285;
constexpr int kNumberX = 362;                           // the frame number after the progress text
constexpr int kBandY = 290, kBandBottom = 312;          // the band below it, where failures are told
constexpr int kRenderRight = 402, kConvertRight = 502;  // how far each phase clears
constexpr int kFailureX = 206, kFailureY = 296, kFailureRight = 602;
constexpr int kEndTextBand = 250, kEndTextY = 252;  // the text left at the end of a run
constexpr int kLineHeight = 10;
constexpr int kEndLines = 6;                                    // lines of the 8 by 8 font the area holds
constexpr size_t kLineChars = (kFailureRight - kFailureX) / 8;  // characters a line holds

// A file that could not be written, and why.
struct Missing {
    std::string file, reason;
};

// The failures of a run, a line or two for each reason: the files, then why.
std::vector<std::string> FailureLines(const std::vector<Missing>& missing) {
    std::vector<std::string> reasons;
    for (const Missing& m : missing)
        if (std::find(reasons.begin(), reasons.end(), m.reason) == reasons.end()) reasons.push_back(m.reason);
    std::vector<std::string> lines;
    for (const std::string& reason : reasons) {
        std::vector<std::string> files;
        for (const Missing& m : missing)
            if (m.reason == reason && std::find(files.begin(), files.end(), m.file) == files.end())
                files.push_back(m.file);
        const std::string names = FrameNameRanges(files, kLineChars - 1) + ":";
        if (names.size() + 1 + reason.size() <= kLineChars) {
            lines.push_back(names + " " + reason);
        } else {
            lines.push_back(names);
            lines.push_back(reason.substr(0, kLineChars));
        }
    }
    return lines;
}

// The editing screen: progress in the panel's message area, dots and frames
// on the first picture.
class ScreenView : public RunView {
  public:
    void frame_started(int a) override {
        Status(kMorphingText, a, kRenderRight);
        ClearBand(kRenderRight);
    }
    void converting(int frame) override {
        if (frame < 0) {
            Status(kRemappingText, -1, kConvertRight);
            return;
        }
        Status(kConvertingText, frame, kConvertRight);
        ClearBand(kConvertRight);
    }
    void finished() override { Status("", -1, kRenderRight); }
    void dot(int x, int y) override {
        if (x < 0 || x >= kPictureWidth || y < 0 || y >= kPictureHeight) return;
        putpixel(x, y, 15);
        if (++dots_ % 1024 == 0) pc::pump();
    }
    void restore() override {
        XCOPY();
        pc::pump();
    }
    void frame_written(const Picture& frame) override {
        // Slot 0 holds the finished frame, shown in grey on the left.
        StoreWrite(SlotOffset(0), frame.data(), static_cast<uint32_t>(kPictureBytes));
        SHOWPIC(0, 0);
        pc::pump();
    }
    void pixels_done(int count) override {
        // The byte at the start of display memory counts up with every output
        // pixel: the eight pixels at the top left corner flicker while a warp
        // runs. Its bits go to the lowest bit of their colours.
        const unsigned before = flicker_;
        flicker_ += static_cast<unsigned>(count);
        if ((before >> 6) == (flicker_ >> 6)) return;
        uint8_t* top = pc::page(0);
        if (top == nullptr) return;
        const unsigned bits = FlickerBits(flicker_);
        for (int i = 0; i < 8; ++i) {
            top[i] = static_cast<uint8_t>((top[i] & ~1u) | ((bits >> (7 - i)) & 1u));
        }
        if (FlickerShownNow(before, flicker_)) pc::pump();
    }
    bool esc_waiting() override { return pc::con_kbhit() && pc::con_getch() == 27; }
    void failure(const Result& failure, Told told) override {
        missing_.push_back({failure.file().empty() ? failure.why() : failure.file(), failure.reason()});
        if (told != Told::First) return;  // the same again for a later frame
        failure_ = failure.why();
        reason_ = failure.reason();
        DrawFailure();
    }
    // Every file the run could not write, in the order told.
    const std::vector<Missing>& missing() const { return missing_; }

  private:
    // Progress text: triplex font size 1, colour 15, the number after it.
    void Status(const char* text, int number, int clear_right) {
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
        setcolor(15);
        setfillstyle(SOLID_FILL, 14);
        bar(kStatusX, kStatusY, clear_right, kStatusBottom);
        outtextxy(kStatusX, kStatusY, text);
        if (number >= 0) outtextxy(ProgressNumberX(text), kStatusY, std::to_string(number).c_str());
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        pc::pump();
    }
    void ClearBand(int clear_right) {
        setfillstyle(SOLID_FILL, 14);
        bar(kStatusX, kBandY, clear_right, kBandBottom);
        if (!failure_.empty()) DrawFailure();
    }
    void DrawFailure() {
        setfillstyle(SOLID_FILL, 14);
        bar(kStatusX, kBandY, kFailureRight, kBandBottom);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        setcolor(15);
        // With its reason: on the same line where it fits, else on two.
        const std::string line = reason_.empty() ? failure_ : failure_ + ": " + reason_;
        if (line.size() <= kLineChars) {
            outtextxy(kFailureX, kFailureY, line.c_str());
        } else {
            outtextxy(kFailureX, kBandY + 1, failure_.c_str());
            outtextxy(kFailureX, kBandY + 1 + kLineHeight, reason_.substr(0, kLineChars).c_str());
        }
        pc::pump();
    }

    std::string failure_, reason_;
    std::vector<Missing> missing_;
    unsigned flicker_ = 0;
    unsigned dots_ = 0;
};

bool message_left = false;  // an end text stands in the message area

void ResetEndText() { message_left = false; }

[[maybe_unused]] const bool end_text_registered = RegisterStateReset(StateGroup::EndText, ResetEndText);

}  // namespace

void ShowEndText(const std::vector<std::string>& lines) {
    setfillstyle(SOLID_FILL, 14);
    bar(kStatusX, kEndTextBand, kFailureRight, kBandBottom);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(15);
    for (size_t i = 0; i < lines.size() && i < kEndLines; ++i)
        outtextxy(kFailureX, kEndTextY + static_cast<int>(i) * kLineHeight,
                  lines[i].substr(0, kLineChars).c_str());
    message_left = true;
}

namespace {

// What a run that could not write everything says at its end: which files
// and why, under a line that says how much is missing.
std::vector<std::string> RunFailureText(const RunResult& result, OutputFormat format,
                                        const std::vector<Missing>& missing) {
    std::string headline = kMissingTablesText;
    if (result.frame_failures > 0) {
        if (IsAnimation(format))
            headline = std::string(AnimationName(format)) + " could not be written.";
        else if (result.frame_failures >= result.frames)
            headline = "None of the frames could be written.";
        else
            headline = kMissingFramesText;
    }
    std::vector<std::string> lines = {headline};
    for (const std::string& line : FailureLines(missing)) lines.push_back(line);
    return lines;
}

}  // namespace

int ProgressNumberX(const char* text) {
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    // Stroked fonts from the system may run wider than the ones the panel
    // was laid out for: the number then follows the text.
    const int x = std::max(kNumberX, kStatusX + textwidth(text));
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    return x;
}

unsigned FlickerBits(unsigned pixels) { return (pixels >> 6) & 0xFF; }

bool FlickerShownNow(unsigned before, unsigned after) {
    // Not at a power of two: the screen would then catch the count with its
    // low bits always alike, and only some of the eight pixels would change.
    constexpr unsigned kStep = 5003;
    return before / kStep != after / kStep;
}

bool EndTextLeft() { return message_left; }

void ClearLeftMessage() {
    if (!message_left) return;
    MouseOff();
    setfillstyle(SOLID_FILL, 14);
    bar(kStatusX, kEndTextBand, kFailureRight, kBandBottom);
    message_left = false;
    MouseOn();
}

void GoMorph() {
    ClearLeftMessage();
    MouseOff();
    ScreenView screen;
    RunSettings settings;
    settings.frames = GatherFrames();
    settings.mode = Mode;
    settings.format = OutFormat;
    // One listing of the folder serves the check and the run.
    const pc::CaseBlindListings listings;
    // The run would overwrite a picture it reads (a picture named like an output).
    if (const Result clash =
            CheckInputsAreNotOutputs({loadfilename1, loadfilename2}, OutFormat, settings.frames);
        !clash) {
        ShowEndText({clash.why(), "Nothing was rendered."});
        MouseOn();
        return;
    }
    const RunResult result = RunMorph(GatherMatrices(), settings, SlotPicture(3), SlotPicture(4), screen);
    // A run that went ahead ends in the start-up directory, wherever it was made.
    if (!result.bad_settings && !result.no_scratch && !result.no_memory && !curdir.empty())
        pc::dos_chdir(curdir);

    if (result.no_memory) {
        MouseOff();
        setcolor(15);
        setfillstyle(SOLID_FILL, 14);
        bar(kStatusX, kStatusY, kRenderRight, kStatusBottom);
        // Printed from the first text cell, as the console output of the run time would.
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        outtextxy(0, 0, "Not enough conventional ram to run program.");
        char left[64];
        std::snprintf(left, sizeof left, "There are only %i paragraphs left.", 0);
        outtextxy(0, 28, left);
        pc::pump();
        static_cast<void>(WaitKey());
        pc::mouse_reset();
        bar(kStatusX, kStatusY, kRenderRight, kStatusBottom);
        DrawMatrix();
        MouseOn();
        return;
    }

    DrawMatrix();
    if (result.table_failures > 0 || result.frame_failures > 0)
        ShowEndText(RunFailureText(result, OutFormat, screen.missing()));
    else if (result.no_scratch)
        ShowEndText({"Unable to write in this directory.",
                     screen.missing().empty() ? std::string() : screen.missing().front().reason});
    else if (result.bad_settings)
        ShowEndText({"Frame settings out of range."});
    while (pc::con_kbhit()) pc::con_getch();
    MouseOn();
}

}  // namespace editor

// The A key: matching runs here on the editor's own thread, the message
// area showing how far it has come, the keyboard polled for Escape each
// time the matcher reports.
#include "editor/match_key.h"

#include <cstdio>
#include <string>
#include <utility>

#include "core/import.h"
#include "editor/gomorph.h"
#include "editor/graph.h"
#include "editor/matrix_edit.h"
#include "editor/matrix_files.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "pc/events.h"
#include "pc/input.h"

using namespace base;
using namespace core;

namespace editor {

namespace {

Matcher& matcher() {
    static Matcher m = DoorMatcher();
    return m;
}

constexpr int kEscape = 0x1B;

void ClearProgressLine() {
    setfillstyle(SOLID_FILL, 14);
    bar(206, 252, 600, 260);
}

void ShowProgress(const char* text) {
    MouseOff();
    ClearProgressLine();
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(206, 252, text);
    MouseOn();
}

// The matrices as the editor starts them: nothing laid yet to match from.
bool StillStarting(const Matrices& m) {
    const Matrices s = StartingMatrixSet();
    if (m.max_x != s.max_x || m.max_y != s.max_y) return false;
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= s.max_x; ++i)
            for (int j = 1; j <= s.max_y; ++j)
                if (m.x[k][i][j] != s.x[k][i][j] || m.y[k][i][j] != s.y[k][i][j]) return false;
    return true;
}

// Called by the matcher between pieces of its work: the new percentage
// shown, and false once Escape was pressed or the window closed (the main
// loop then quits as for the Quit button). Other keys are dropped, as while
// Go runs.
bool KeepMatching(int percent, int& shown) {
    if (percent != shown) {
        shown = percent;
        char text[48];
        std::snprintf(text, sizeof text, "Matching: %d%%   (Esc stops)", percent);
        ShowProgress(text);
    }
    pc::pump();
    if (pc::take_close_requests() > 0) {
        CloseAsked = true;
        return false;
    }
    bool escape = false;
    while (pc::kb_hit()) escape |= (pc::kb_read() & 0xFF) == kEscape;
    return !escape;
}

}  // namespace

Matcher DoorMatcher() { return Matcher{match::MatchingAvailable, match::MatchSecond}; }

Matcher UseMatcher(Matcher m) { return std::exchange(matcher(), std::move(m)); }

void MatchSecondMatrix(photo::Fit fit) {
    ClearLeftMessage();
    const Matcher& with = matcher();
    if (const Result available = with.available(); !available) {
        Complain(available.why().c_str(), "Press a key.");
        return;
    }
    ShowProgress("Matching: reading the pictures");
    const photo::Target target = match::WorkingTarget(fit);
    photo::Image first, second;
    for (const auto& [name, image] :
         {std::pair{&loadfilename1, &first}, std::pair{&loadfilename2, &second}}) {
        photo::Shape shape;
        if (const Result read = ReadPictureFitted(*name, target, *image, shape); !read) {
            MouseOff();
            ClearProgressLine();
            MouseOn();
            Complain(read.why().c_str(), read.reason().c_str());
            return;
        }
    }
    Matrices m = GatherMatrices();
    if (StillStarting(m)) m = match::EvenGrid(match::kDefaultColumns, match::kDefaultRows);
    int shown = -1;
    match::Request request;
    request.first = &first;
    request.second = &second;
    request.progress = [&shown](int percent) { return KeepMatching(percent, shown); };
    const Result matched = with.match(request, m);
    MouseOff();
    ClearProgressLine();
    MouseOn();
    if (!matched) {
        if (matched.why() != match::kCancelled) Complain(matched.why().c_str(), "Press a key.");
        return;
    }
    CommitMatrixSet(MatrixSet{m, GatherFrames()});
    Change = 1;
    DrawMatrix();
}

}  // namespace editor

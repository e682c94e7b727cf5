// Start-up, the main loop and the way out of the editor.
#include "editor/main_loop.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/import.h"
#include "core/picture.h"
#include "editor/edit_screen.h"
#include "editor/editor_state.h"
#include "editor/gomorph.h"
#include "editor/graph.h"
#include "editor/history.h"
#include "editor/match_key.h"
#include "editor/matrix_edit.h"
#include "editor/matrix_files.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "editor/store.h"
#include "editor/value_entry.h"
#include "pc/display.h"
#include "pc/dosfs.h"
#include "pc/input.h"
#include "pc/leave.h"

using namespace base;
using namespace core;

namespace editor {

namespace {

void Banner() {
    std::fputs("\nZentix 0.3: picture morphing for the PC.\n", stdout);
    std::fputs("Lay matching grids over two pictures and watch one turn into the other.\n\n", stdout);
    std::fputs("Usage:  ZENTX filename.TGA filename.TGA\n", stdout);
}

// 0 when the screen is ready, 1 when no mouse answers, 2 when a picture failed.
int Initprgm(photo::Fit fit) {
    DefaultFrames();
    if (pc::mouse_reset() == 0) return 1;
    for (int xoffset : {0, kPictureWidth}) {
        const std::string& name = xoffset == 0 ? loadfilename1 : loadfilename2;
        std::string reason;
        if (SCREENLOAD(name.c_str(), xoffset, fit, &reason) != 0) {
            closegraph();
            // A photo's failure is its own; the TGA text would only mislead.
            if (IsPhotoName(name))
                std::printf("Cannot read %s: %s\n\n", name.c_str(), reason.c_str());
            else
                std::fputs("Invalid .TGA file.  Must be 320x200x24bit uncompressed.\n\n", stdout);
            return 2;
        }
    }
    XCFIRST();
    DrawMenu();
    MouseOn();
    return 0;
}

// True when the user answers yes; a second close of the window answers yes too.
bool ReallyQuit() {
    ClearLeftMessage();
    if (message_watch) message_watch(false);
    MouseOff();
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(210, 275, "You haven't saved the matrix since it has been");
    outtextxy(210, 285, "changed.  Are you sure you want to exit?");
    bool yes = false;
    for (;;) {
        if (pc::take_close_requests() > 0) {
            yes = true;
            break;
        }
        if (!pc::con_kbhit()) continue;
        const int ch = pc::con_getch();
        if (ch == 'y' || ch == 'Y' || ch == 'n' || ch == 'N') {
            yes = ch == 'y' || ch == 'Y';
            break;
        }
    }
    setfillstyle(SOLID_FILL, 14);
    bar(210, 275, 600, 310);
    MouseOn();
    if (message_watch) message_watch(true);
    return yes;
}

// An end from outside, carried from the poll that noticed it to zentx_main.
struct EndedFromOutside {
    pc::OutsideEnd end;
};

void EndFromOutside(const pc::OutsideEnd& end) { throw EndedFromOutside{end}; }

// The way out of an end from outside, as Quit's but that changes not yet
// saved are kept in a recovery file first and the file is named; a lost
// display is said too, as nothing can be shown any more.
int LeaveFromOutside(const pc::OutsideEnd& end) {
    if (end.cause == pc::OutsideCause::DisplayLost)
        std::fputs("ZENTX: lost the connection to the display\n", stderr);
    if (Change) {
        std::string written;
        const Result saved = WriteRecoveryFile(written);
        if (saved)
            std::fprintf(stderr, "ZENTX: the changed matrices are saved in %s\n", written.c_str());
        else
            std::fprintf(stderr, "ZENTX: the changed matrices could not be saved (%s: %s)\n",
                         saved.file().c_str(), saved.reason().c_str());
    }
    closegraph();
    FREEXMEM();
    std::fflush(stdout);
    return pc::exit_status(end);
}

// The actions that may change the matrices, each change one step to take
// back; None is a click that Flip or an inserted column or row served. A
// typed frame value is no step: only Load Matrix among these sets them.
bool ChangesMatrices(Action action) {
    switch (action) {
        case Action::LoadMatrix:
        case Action::NewPointFirst:
        case Action::NewPointSecond:
        case Action::Match:
        case Action::None:
            return true;
        default:
            return false;
    }
}

// From the display's opening to Quit.
int Edit(photo::Fit fit) {
    int gdriver = VGA, gmode = VGAMED;
    initgraph(&gdriver, &gmode, "");
    if (graphresult() != grOk) {
        std::printf("Unable to open the display: %s\n", graph_error().c_str());
        return 1;
    }
    palettetype pal{};
    getpalette(&pal);
    for (int x = 0; x < pal.size; ++x) setrgbpalette(pal.colors[x], 4 * x, 4 * x, 4 * x);
    setrgbpalette(pal.colors[15], 63, 63, 0);

    const int xmem = GETXMEM();
    if (xmem != 0) {
        closegraph();
        if (xmem == 1)
            std::fputs("Sorry, you don't have an XMS driver installed.\n\n", stdout);
        else
            std::fputs("Sorry, you don't have enough extended ram available.\nYou need about 938k.\n\n",
                       stdout);
        return 1;
    }
    const int rvalue = Initprgm(fit);
    if (rvalue == 1) {
        closegraph();
        std::fputs("This program requires a mouse!  Please install a mouse driver!\n", stdout);
        FREEXMEM();
        return 1;
    }
    if (rvalue == 2) {
        FREEXMEM();
        return 1;
    }
    DrawMatrix();
    setrgbpalette(pal.colors[15], 63, 0, 0);

    std::vector<uint16_t> keys_before_preview;
    while (MainLoopTurn(fit, keys_before_preview) != Action::Quit) {
    }

    closegraph();
    std::fputs("\n\n\nThanks for using Zentix!\n\n", stdout);
    FREEXMEM();
    std::fflush(stdout);
    return 0;
}

}  // namespace

Action MainLoopTurn(photo::Fit fit, std::vector<uint16_t>& keys_before_preview) {
    const MatrixSet before = GatherMatrixSet();
    Action Mouse = GetMouseAction(keys_before_preview);
    switch (Mouse) {
        case Action::Quit:
            if (Change && !ReallyQuit()) Mouse = Action::None;
            break;
        case Action::LoadMatrix:
            LoadMatrix();
            break;
        case Action::SaveMatrix:
            SaveMatrix();
            break;
        case Action::TotalFrames:
        case Action::StartFrame:
        case Action::EndFrame:
            GetValue(Mouse);
            break;
        case Action::Go:
            GoMorph();
            break;
        case Action::NewPointFirst:
            NewPoint(1);
            break;
        case Action::NewPointSecond:
            NewPoint(2);
            break;
        case Action::Format:
            IncFormat();
            break;
        case Action::Preview:
            Preview(keys_before_preview);
            break;
        case Action::Undo:
            UndoMatrixChange();
            break;
        case Action::Redo:
            RedoMatrixChange();
            break;
        case Action::Match:
            MatchSecondMatrix(fit);
            break;
        case Action::None:
            break;
    }
    if (ChangesMatrices(Mouse)) RecordMatrixChange(before);
    return Mouse;
}

void LeaveWithoutScreen() { throw EndedFromOutside{pc::OutsideEnd{pc::OutsideCause::DisplayLost, 0}}; }

int zentx_main(int argc, char** argv, photo::Fit fit) {
    ResetEditorState();
    curdir = pc::dos_getcwd();
    FillFormat();

    if (argc < 3) {
        Banner();
        return 1;
    }
    loadfilename1 = argv[1];
    loadfilename2 = argv[2];
    for (const std::string& name : {loadfilename1, loadfilename2}) {
        if (!pc::dos_exists(name)) {
            std::printf("Bad file name: %s\n\n", name.c_str());
            return 1;
        }
    }
    StartingMatrices();
    pc::set_window_caption(pc::window_caption_for("ZENTX", {loadfilename1, loadfilename2}));
    // SIGINT keeps its way (the scratch files removed, then the end the
    // signal makes); SIGTERM and SIGHUP, like a lost display, end the
    // editor through its own way out.
    pc::set_outside_end_handler(EndFromOutside);
    pc::catch_end_signals();
    try {
        return Edit(fit);
    } catch (const EndedFromOutside& ended) {
        return LeaveFromOutside(ended.end);
    }
}

}  // namespace editor

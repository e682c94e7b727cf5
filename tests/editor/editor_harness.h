// Shared pieces of the editor tests: a scratch directory, TGA fixtures
// written by our own code, and whole editor runs under the headless back end.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "batch/options.h"
#include "editor/edit_screen.h"
#include "editor/font8x8.h"
#include "editor/graph.h"
#include "editor/main_loop.h"
#include "editor/matrix_edit.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "editor/store.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/input.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

namespace edtest {

using namespace editor;

using support::Pixel;
using support::PixelFn;
using support::ReadFile;
using support::ScratchDir;
using support::TgaOptions;
using support::WriteTga;

namespace hl = pc::headless;

// A picture with something to see: grey levels that change along both axes.
inline Pixel Ramp(int x, int y) {
    return {static_cast<uint8_t>(x * 255 / 319), static_cast<uint8_t>(y * 255 / 199),
            static_cast<uint8_t>((x + y) & 255)};
}

struct RunResult {
    int status = -1;
    std::string out;
    bool script_ended = false;
};

// Runs the whole editor on the scripted input queued so far, its command
// line read as the program reads it.
inline RunResult RunEditor(std::vector<std::string> args) {
    args.insert(args.begin(), "ZENTX");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunResult r;
    int names_argc = static_cast<int>(args.size());
    char** names = argv.data();
    batch::EditorOptions line;
    ::testing::internal::CaptureStdout();
    try {
        const int read = batch::ReadEditorOptions(names_argc, names, line);
        r.status = read == batch::kExitDone ? zentx_main(names_argc, names, line.fit) : read;
    } catch (const hl::ScriptEnded&) {
        r.script_ended = true;
        closegraph();
        FREEXMEM();
    }
    r.out = ::testing::internal::GetCapturedStdout();
    return r;
}

// A 4 by 4 grid in both matrices: columns at 0, 100, 200, 319 and rows at
// 0, 60, 120, 199 of each picture (not drawn).
inline void LayFourByFour() {
    const int xs[] = {0, 100, 200, 319}, ys[] = {0, 60, 120, 199};
    Max_X = Max_Y = 4;
    for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j) {
                Matrix_X[m][i][j] = static_cast<int16_t>(xs[i - 1] + 320 * (m - 1));
                Matrix_Y[m][i][j] = static_cast<int16_t>(ys[j - 1]);
            }
}

// The centre of a panel button, where a click certainly lands.
struct Point {
    int x, y;
};
constexpr Point kLoad{60, 228}, kSave{60, 252}, kTotal{60, 278}, kStart{60, 302}, kEnd{60, 328};
constexpr Point kQuit{160, 228}, kGo{160, 252}, kFormat{222, 328}, kMode{280, 328}, kFlip{340, 328};

// A click a moment after whatever came before, as a hand makes it: the
// program has finished with the previous event when it comes.
inline void Click(Point p, int buttons = 1) {
    hl::wait(20);
    hl::click(p.x, p.y, buttons);
}

// Keys typed a moment later, after the program has started to wait for them
// (entry fields throw away keys that are already waiting).
inline void Type(std::string_view text) {
    hl::wait(20);
    hl::type(text);
}

// Opens the editing screen without the main loop: display, grey palette,
// store, both pictures, panel and matrices, as start-up leaves them.
inline void OpenEditingScreen(const std::string& first, const std::string& second) {
    EditorDefaults();
    loadfilename1 = first;
    loadfilename2 = second;
    int d = VGA, m = VGAMED;
    initgraph(&d, &m, "");
    ASSERT_EQ(graphresult(), grOk);
    for (int x = 0; x < 16; ++x) setrgbpalette(x, 4 * x, 4 * x, 4 * x);
    setrgbpalette(15, 63, 0, 0);
    ASSERT_EQ(GETXMEM(), 0);
    pc::mouse_reset();
    ASSERT_EQ(SCREENLOAD(loadfilename1.c_str(), 0, photo::Fit::Crop), 0);
    ASSERT_EQ(SCREENLOAD(loadfilename2.c_str(), 320, photo::Fit::Crop), 0);
    XCFIRST();
    DrawMenu();
    MouseOn();
    DrawMatrix();
}

// The main loop's next action, where the keys a P leaves behind do not matter.
inline Action NextAction() {
    std::vector<uint16_t> keys_before_preview;
    return GetMouseAction(keys_before_preview);
}

inline void CloseEditingScreen() {
    closegraph();
    FREEXMEM();
}

inline uint8_t Pixel0(int x, int y) { return pc::page(0)[y * 640 + x]; }

// The text of the 8 by 8 font in colour 15 at (x, y) up to x 602, read
// back cell by cell ('?' for a cell that is no glyph), trailing blanks
// dropped.
inline std::string ScreenLine(int x, int y) {
    std::string text;
    for (int cx = x; cx + 8 <= 603; cx += 8) {
        char found = '?';
        for (int c = 32; c <= 126 && found == '?'; ++c) {
            bool same = true;
            for (int row = 0; row < 8 && same; ++row)
                for (int b = 0; b < 8 && same; ++b)
                    same = ((font8x8_row(static_cast<unsigned char>(c), row) >> (7 - b)) & 1) ==
                           (Pixel0(cx + b, y + row) == 15);
            if (same) found = static_cast<char>(c);
        }
        text += found;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The line of the message area at (x, y) reads `text` in the 8 by 8 font,
// colour 15 on the panel's face, and nothing follows it up to x 602.
// Otherwise why not, for the failure message.
inline ::testing::AssertionResult ShowsLine(int x, int y, std::string_view text) {
    const int end = x + static_cast<int>(text.size()) * 8;
    for (int row = 0; row < 8; ++row) {
        for (int px = x; px <= std::max(end, 602); ++px) {
            const int k = (px - x) / 8;
            const bool ink =
                px < end && (font8x8_row(static_cast<unsigned char>(text[k]), row) >> (7 - (px - x) % 8)) & 1;
            const uint8_t shown = Pixel0(px, y + row);
            if (shown != (ink ? 15 : 14)) {
                return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): \""
                                                     << ScreenLine(x, y) << "\", not \"" << text << "\"";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace edtest

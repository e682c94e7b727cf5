// The editor's one reset: every group of its state changed as a run
// changes it, the change seen, then ResetEditorState puts it back as
// before start-up.
#include "editor/editor_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "editor/gomorph.h"
#include "editor/graph.h"
#include "editor/history.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "editor/store.h"
#include "pc/headless.h"

using namespace editor;

namespace {

struct StateCase {
    const char* group;
    std::function<void()> change;
    std::function<bool()> as_before;  // the group as before start-up
};

// True only when every int16_t entry of both Matrix_X and Matrix_Y is zero. It walks each one as
// matrices of columns of values and returns false at the first nonzero entry.
bool NoMatrices() {
    for (const auto* m : {&Matrix_X, &Matrix_Y})
        for (const auto& matrix : *m)
            for (const auto& column : matrix)
                for (const int16_t v : column)
                    if (v != 0) return false;
    return true;
}

// Each group is checked three times: at start-up before its change, then after the change to prove
// the check can fail, then after one ResetEditorState to prove that call alone restores it.
TEST(EditorState, OneResetPutsEveryGroupBackAsBeforeStartUp) {
    const StateCase cases[] = {
        {"end text", [] { ShowEndText({"A message left by a run."}); }, [] { return !EndTextLeft(); }},
        {"panel", [] { DrawMenu(); }, [] { return PanelDraws == 0; }},
        {"graphics", [] { setcolor(3), moveto(206, 252), settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2); },
         [] {
             // The graphics group counts as untouched only with colour 15, position (0,0), an
             // 8-pixel text height and grOk. The change sets all of colour, position and text
             // style, so any one of them left over fails the check.
             return getcolor() == 15 && getx() == 0 && gety() == 0 && textheight("A") == 8 &&
                    graphresult() == grOk;
         }},
        {"store", [] { ASSERT_EQ(GETXMEM(), 0); }, [] { return XmsHandle == 0 && !StoreHeld(); }},
        {"history",
         [] {
             EditorDefaults();
             // The snapshot is taken after EditorDefaults, so the recorded step describes a known
             // starting point. Changing Max_X afterwards makes the recorded change a real
             // difference that leaves a step to undo.
             const core::MatrixSet before = GatherMatrixSet();
             Max_X = 3;
             RecordMatrixChange(before);
         },
         [] { return StepsToUndo() == 0 && StepsToRedo() == 0; }},
        {"model",
         [] {
             EditorDefaults();
             // Each assignment here and below moves one field off the start-up value that the
             // model check asserts.
             Mode = core::MorphMode::Warp, OutFormat = core::OutputFormat::Fli, Change = 1;
             loadfilename1 = "A.TGA", loadfilename2 = "B.TGA", curdir = "C:\\", CloseAsked = true;
         },
         [] {
             return NoMatrices() && Max_X == 0 && Max_Y == 0 && Total_Frames == 0 && Start_Frame == 0 &&
                    End_Frame == 0 && Mode == core::MorphMode::Morph &&
                    OutFormat == core::OutputFormat::Tga && Format[1][0] == '\0' && Change == 0 &&
                    loadfilename1.empty() && loadfilename2.empty() && curdir.empty() && !CloseAsked;
         }},
    };
    // The headless back end must be on before the first reset. That reset puts every group at
    // start-up however earlier tests left it, so the ASSERT below tests the cases and not
    // leftovers.
    pc::headless::enable();
    ResetEditorState();
    for (const StateCase& c : cases) {
        ASSERT_TRUE(c.as_before()) << c.group << ": as before start-up to begin with";
        c.change();
        // Without this the final check could pass even if the change never reached the state it
        // inspects.
        EXPECT_FALSE(c.as_before()) << c.group << ": the change shows";
        ResetEditorState();
        EXPECT_TRUE(c.as_before()) << c.group;
    }
    pc::headless::disable();
}

}  // namespace

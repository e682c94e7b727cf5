// Ctrl+Z and Ctrl+Y through every kind of change to the matrices, and the
// A key with a matcher of the test's own (the door cannot match here).
#include "editor/history.h"

#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "core/import.h"
#include "core/matrixfile.h"
#include "editor/match_key.h"
#include "editor_harness.h"
#include "match/match.h"
#include "pc/clock.h"

using namespace core;
using namespace editor;

namespace {

using namespace edtest;

constexpr uint16_t kCtrlZ = 0x2C1A, kCtrlY = 0x1519, kKeyA = 0x1E61, kEscape = 0x011B, kSpace = 0x3920;

// What the user sees and what a save would write.
struct Shot {
    std::vector<uint8_t> screen;
    MatrixSet set;
};

Shot Take() { return {{pc::page(0), pc::page(0) + 640 * 350}, GatherMatrixSet()}; }

::testing::AssertionResult Same(const Shot& a, const Shot& b) {
    const auto differing =
        std::inner_product(a.screen.begin(), a.screen.end(), b.screen.begin(), 0, std::plus<>(),
                           [](uint8_t p, uint8_t q) { return p != q ? 1 : 0; });
    const Matrices &m = a.set.matrices, &n = b.set.matrices;
    const bool points = std::memcmp(m.x[1], n.x[1], 2 * sizeof m.x[1]) == 0 &&
                        std::memcmp(m.y[1], n.y[1], 2 * sizeof m.y[1]) == 0;
    const FrameSettings &f = a.set.frames, &g = b.set.frames;
    if (differing == 0 && points && m.max_x == n.max_x && m.max_y == n.max_y && f.total == g.total &&
        f.start == g.start && f.end == g.end)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " screen bytes differ, points " << (points ? "the same" : "differ") << ", counts "
           << m.max_x << "x" << m.max_y << " and " << n.max_x << "x" << n.max_y << ", frames " << f.total
           << " and " << g.total;
}

// A key typed once the program waits for it.
void Press(uint16_t word) {
    hl::wait(20);
    hl::key(word);
}

// A press at `from`, the pointer moved to `to` with the button held, the release.
void Drag(Point from, Point to) {
    hl::wait(20);
    hl::move(from.x, from.y);
    hl::press(1);
    hl::wait(20);
    hl::move(to.x, to.y);
    hl::release(1);
}

// The second matrix 4 right and 3 down of the first at its inner points,
// on the first's place at the border.
void MoveInnerPoints(Matrices& m) {
    for (int i = 1; i <= m.max_x; ++i)
        for (int j = 1; j <= m.max_y; ++j) {
            const bool inner_x = i > 1 && i<m.max_x, inner_y = j> 1 && j < m.max_y;
            m.x[2][i][j] = static_cast<int16_t>(m.x[1][i][j] + 320 + (inner_x ? 4 : 0));
            m.y[2][i][j] = static_cast<int16_t>(m.y[1][i][j] + (inner_y ? 3 : 0));
        }
}

// A matcher for the A key: reports its progress five times with some work
// between, then moves every inner point of the second matrix 4 right and
// 3 down of where the first matrix has it; border points stay on their border.
struct FakeMatcher {
    int calls = 0;
    std::vector<int> went_on;  // the reports answered "go on"
    int width = 0, height = 0;
    photo::Image first;
    std::function<void(int)> at_report;  // looks at the screen after each report
    base::Result operator()(const match::Request& r, Matrices& m) {
        ++calls;
        width = r.first->width;
        first = *r.first;
        height = r.second->height;
        for (int percent : {0, 25, 50, 75, 100}) {
            if (!r.progress(percent))
                return base::Result::Fail(base::Failure::Refused, match::kCancelled, base::Access::Read);
            if (at_report) at_report(percent);
            went_on.push_back(percent);
            pc::delay_ms(20);
        }
        MoveInnerPoints(m);
        return base::Result::Ok();
    }
};

class History : public ::testing::Test {
  protected:
    void SetUp() override {
        hl::enable();
        WriteTga("A.TGA", Ramp);
        WriteTga("B.TGA", [](int x, int y) { return Ramp(319 - x, y); });
        OpenEditingScreen("A.TGA", "B.TGA");
        door_ = UseMatcher(Fake());
        // A matrix set to load: a 3 by 3 grid and frame settings of its own.
        ASSERT_TRUE(SaveMatrixSet("NEXT.MTX", MatrixSet{match::EvenGrid(3, 3), FrameSettings{30, 2, 28}}));
    }
    void TearDown() override {
        UseMatcher(door_);
        hl::on_pump({});
        CloseEditingScreen();
        hl::disable();
    }
    // A 4 by 4 grid, the second matrix's inner point (2, 2) 10 further right
    // so that Flip changes something: columns at 0, 100, 200, 319, rows at 0, 60, 120, 199.
    static void Grid() {
        LayFourByFour();
        Matrix_X[2][2][2] = 430;
        DrawMatrix();
    }
    static Action Turn(photo::Fit fit = photo::Fit::Crop) {
        std::vector<uint16_t> keys_before_preview;
        return MainLoopTurn(fit, keys_before_preview);
    }
    // The test's matcher in the door's place.
    Matcher Fake() {
        return Matcher{[] { return base::Result::Ok(); },
                       [this](const match::Request& r, Matrices& m) { return fake(r, m); }};
    }
    ScratchDir dir;
    FakeMatcher fake;
    Matcher door_;
};

// One change of each kind: the events that make it and the action that takes them.
struct ChangeCase {
    const char* what;
    std::function<void()> script;
    Action action;
};

const ChangeCase kChanges[] = {
    {"drag in the first picture",
     [] {
         Drag({200, 120}, {215, 131});
     },
     Action::NewPointFirst},
    {"drag in the second picture",
     [] {
         Drag({430, 60}, {445, 75});
     },
     Action::NewPointSecond},
    {"insert a column",
     [] {
         Click({150, 2}, 2);
     },
     Action::None},
    {"insert a row",
     [] {
         Click({2, 90}, 2);
     },
     Action::None},
    {"flip", [] { Click(kFlip); }, Action::None},
    {"load a matrix",
     [] {
         Click(kLoad);
         Type("next\r");
     },
     Action::LoadMatrix},
    {"match the second matrix", [] { Press(kKeyA); }, Action::Match},
    {"load the same matrices with other frame settings",
     [] {
         ASSERT_TRUE(SaveMatrixSet("SAME.MTX", MatrixSet{GatherMatrices(), FrameSettings{40, 3, 30}}));
         Click(kLoad);
         Type("same\r");
     },
     Action::LoadMatrix},
};

TEST_F(History, EveryKindOfChangeIsTakenBackAndPutBack) {
    for (const ChangeCase& c : kChanges) {
        Grid();
        Change = 0;
        const Shot before = Take();
        c.script();
        EXPECT_EQ(Turn(), c.action) << c.what;
        const Shot after = Take();
        EXPECT_FALSE(Same(before, after)) << c.what << ": the change shows";
        EXPECT_EQ(StepsToRedo(), 0) << c.what;

        Press(kCtrlZ);
        EXPECT_EQ(Turn(), Action::Undo) << c.what;
        EXPECT_TRUE(Same(Take(), before)) << c.what << ": taken back";
        EXPECT_EQ(Change, 1) << c.what;
        Press(kCtrlY);
        EXPECT_EQ(Turn(), Action::Redo) << c.what;
        EXPECT_TRUE(Same(Take(), after)) << c.what << ": put back";
        EXPECT_EQ(hl::pending(), 0u) << c.what;
    }
}

TEST_F(History, StepsGoBackAndForthAsFarAsTheSessionGoesAndANewChangeDropsTheRest) {
    Grid();
    std::vector<Shot> shots = {Take()};
    for (const ChangeCase& c : kChanges) {
        c.script();
        EXPECT_EQ(Turn(), c.action) << c.what;
        shots.push_back(Take());
    }
    const int steps = static_cast<int>(std::size(kChanges));
    EXPECT_EQ(StepsToUndo(), steps);
    // Back to the start and one more, which changes nothing; then forward again and one more.
    for (int k = steps - 1; k >= -1; --k) {
        Press(kCtrlZ);
        EXPECT_EQ(Turn(), Action::Undo);
        EXPECT_TRUE(Same(Take(), shots[static_cast<size_t>(std::max(k, 0))])) << "back to " << k;
    }
    for (int k = 1; k <= steps + 1; ++k) {
        Press(kCtrlY);
        EXPECT_EQ(Turn(), Action::Redo);
        EXPECT_TRUE(Same(Take(), shots[static_cast<size_t>(std::min(k, steps))])) << "forward to " << k;
    }
    // Back to the inserted row, a new drag: what was taken back is gone.
    for (int k = 4; k < steps; ++k) {
        Press(kCtrlZ);
        Turn();
    }
    ASSERT_TRUE(Same(Take(), shots[4]));
    Drag({100, 60}, {110, 70});
    EXPECT_EQ(Turn(), Action::NewPointFirst);
    const Shot dragged = Take();
    EXPECT_FALSE(Same(dragged, shots[4]));
    EXPECT_EQ(StepsToRedo(), 0);
    Press(kCtrlY);
    EXPECT_EQ(Turn(), Action::Redo);
    EXPECT_TRUE(Same(Take(), dragged));
    Press(kCtrlZ);
    Turn();
    EXPECT_TRUE(Same(Take(), shots[4]));
}

// A pick that moves nothing, a frame value typed, the format: no step.
TEST_F(History, ActionsThatLeaveTheMatricesAsTheyWereAreNoSteps) {
    Grid();
    Click({100, 60});
    EXPECT_EQ(Turn(), Action::NewPointFirst);
    Click(kTotal);
    Type("40\r");
    EXPECT_EQ(Turn(), Action::TotalFrames);
    Click(kFormat);
    EXPECT_EQ(Turn(), Action::Format);
    EXPECT_EQ(StepsToUndo(), 0);
    // Only a step that changed the frame settings (a load) takes them back:
    // a value typed after a drag stays when the drag is taken back.
    Click(kLoad);
    Type("next\r");
    Turn();
    Drag({160, 100}, {170, 110});
    Turn();
    Click(kTotal);
    Type("50\r");
    Turn();
    Press(kCtrlZ);
    Turn();
    EXPECT_EQ(Total_Frames, 50);
    Press(kCtrlZ);
    Turn();
    EXPECT_EQ(Total_Frames, 40);
    EXPECT_EQ(Start_Frame, 1);
    Press(kCtrlY);
    Turn();
    EXPECT_EQ(Total_Frames, 30);
    EXPECT_EQ(Start_Frame, 2);
    Press(kCtrlZ);
    Turn();
    EXPECT_EQ(Max_X, 4);
}

TEST_F(History, MatchingFromTheStartingMatricesSpreadsTheDefaultGridFirst) {
    const Shot before = Take();
    fake.at_report = [](int percent) {
        EXPECT_TRUE(ShowsLine(206, 252, "Matching: " + std::to_string(percent) + "%   (Esc stops)"));
    };
    Press(kKeyA);
    EXPECT_EQ(Turn(photo::Fit::Pad), Action::Match);
    EXPECT_EQ(fake.calls, 1);
    const photo::Target target = match::WorkingTarget(photo::Fit::Pad);
    EXPECT_EQ(fake.width, target.width);
    EXPECT_EQ(fake.height, target.height);
    ASSERT_EQ(Max_X, match::kDefaultColumns);
    ASSERT_EQ(Max_Y, match::kDefaultRows);
    const Matrices grid = match::EvenGrid(match::kDefaultColumns, match::kDefaultRows);
    EXPECT_EQ(std::memcmp(Matrix_X[1], grid.x[1], sizeof grid.x[1]), 0);
    EXPECT_EQ(Matrix_X[2][2][2], grid.x[1][2][2] + 324);
    EXPECT_EQ(Matrix_Y[2][2][2], grid.y[1][2][2] + 3);
    EXPECT_EQ(Change, 1);
    // Drawn as the editor draws its matrices, the message area clear again.
    const Shot matched = Take();
    DrawMatrix();
    EXPECT_TRUE(Same(Take(), matched));
    EXPECT_TRUE(ShowsLine(206, 252, ""));
    Press(kCtrlZ);
    Turn();
    EXPECT_TRUE(Same(Take(), before));
    EXPECT_EQ(StepsToUndo(), 0);
}

// Escape, or closing the window, between two reports of the matcher: the
// match stops and changes nothing; a closed window is the Quit button next.
TEST_F(History, EscapeOrClosingTheWindowWhileMatchingChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> stop;
        Action next;
    };
    const Case cases[] = {
        {"Escape", [] { hl::key(kEscape); }, Action::Go},
        {"window closed", [] { hl::close_window(); }, Action::Quit},
    };
    for (const Case& c : cases) {
        Grid();
        fake.calls = 0;
        fake.went_on.clear();
        const Shot before = Take();
        Press(kKeyA);
        hl::wait(30);
        c.stop();
        EXPECT_EQ(Turn(), Action::Match) << c.what;
        EXPECT_EQ(fake.calls, 1) << c.what;
        EXPECT_FALSE(fake.went_on.empty()) << c.what << ": stopped before the first report";
        EXPECT_LT(fake.went_on.size(), 5u) << c.what << ": the match was not stopped";
        EXPECT_TRUE(Same(Take(), before)) << c.what;
        EXPECT_EQ(StepsToUndo(), 0) << c.what;
        EXPECT_EQ(Change, 0) << c.what;
        Click(kGo);
        EXPECT_EQ(NextAction(), c.next) << c.what;
        while (hl::pending() > 0) pc::mouse_state();
    }
}

// A matcher that is not available, for the reason given.
std::function<void()> Unavailable(std::string why) {
    return [why] {
        UseMatcher(
            Matcher{[why] { return base::Result::Fail(base::Failure::CannotRead, why, base::Access::Read); },
                    [](const match::Request&, Matrices&) { return base::Result::Ok(); }});
    };
}

TEST_F(History, AFailedMatchShowsWhyAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string shown;  // the message's first line
    };
    const Case cases[] = {
        {"the door", [] { UseMatcher(DoorMatcher()); }, "Matching is not built into this program"},
        {"the matcher fails",
         [] {
             UseMatcher(Matcher{[] { return base::Result::Ok(); },
                                [](const match::Request&, Matrices&) {
                                    return base::Result::Fail(base::Failure::Refused, "No match found",
                                                              base::Access::Read);
                                }});
         },
         "No match found"},
        // Longer than the message box is wide: folded, nothing left beside the box.
        {"a reason longer than a row",
         Unavailable("Matching is not available: zentix_match.so is not installed beside this program"),
         "Matching is not available: zentix_match.so is not"},
        // More rows than the box holds, and a word wider than a row.
        {"a reason of many rows",
         Unavailable("Matching is not available: /usr/lib/zentix/zentix_match.so: undefined symbol: "
                     "_ZN2cv3dnn14dnn4_v2023061210readNetFromCaffeERKNSt7__cxx1112basic_"
                     "stringIcSt11char_traitsIcESaIcEEES8_"),
         "Matching is not available:"},
        {"the second picture is gone",
         [this] {
             UseMatcher(Fake());
             std::filesystem::remove("B.TGA");
         },
         "Can't read B.TGA"},
    };
    for (const Case& c : cases) {
        if (c.shown == "Matching is not built into this program" && match::MatchingAvailable()) continue;
        Grid();
        Change = 0;
        c.prepare();
        const Shot before = Take();
        std::string seen;
        hl::on_pump([&] {
            if (seen.empty() && ScreenLine(206, 262) != "") seen = ScreenLine(206, 252);
        });
        Press(kKeyA);
        Press(kSpace);  // the key that ends the message
        EXPECT_EQ(Turn(), Action::Match) << c.what;
        hl::on_pump({});
        EXPECT_EQ(seen, c.shown) << c.what;
        EXPECT_TRUE(Same(Take(), before)) << c.what;
        EXPECT_EQ(StepsToUndo(), 0) << c.what;
        EXPECT_EQ(Change, 0) << c.what;
        EXPECT_EQ(fake.calls, 0) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;
    }
}

// A whole session: the first picture a photo fitted by --fit; A, Ctrl+Z,
// Save Matrix, Ctrl+Y, Save Matrix: the files hold the starting matrices
// and what the matcher found, and the matcher had the photo fitted by the
// same --fit at the working size.
TEST(MatchSession, TheFoundMatrixIsSavedAfterUndoAndRedo) {
    for (const photo::Fit fit : {photo::Fit::Crop, photo::Fit::Pad}) {
        SCOPED_TRACE(fit == photo::Fit::Pad ? "pad" : "crop");
        hl::enable();
        ScratchDir dir;
        ASSERT_TRUE(support::WritePortraitPng("tall.png"));
        WriteTga("B.TGA", Ramp);
        photo::Image expected;
        photo::Shape shape;
        ASSERT_TRUE(ReadPictureFitted("tall.png", match::WorkingTarget(fit), expected, shape));
        FakeMatcher fake;
        const Matcher door =
            UseMatcher(Matcher{[] { return base::Result::Ok(); },
                               [&](const match::Request& r, Matrices& m) { return fake(r, m); }});
        Press(kKeyA);
        hl::wait(200);  // the matcher's work
        Press(kCtrlZ);
        Click(kSave);
        Type("back\r");
        Press(kCtrlY);
        Click(kSave);
        Type("found\r");
        Click(kQuit);
        const RunResult r =
            RunEditor({"--fit", fit == photo::Fit::Pad ? "pad" : "crop", "tall.png", "B.TGA"});
        UseMatcher(door);
        EXPECT_FALSE(r.script_ended) << r.out;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(fake.calls, 1);
        EXPECT_EQ(fake.first.width, expected.width);
        EXPECT_TRUE(fake.first.bgr == expected.bgr);
        Matrices found = match::EvenGrid(match::kDefaultColumns, match::kDefaultRows);
        MoveInnerPoints(found);
        const std::vector<uint8_t> back = ReadFile("BACK.MTX"), saved = ReadFile("FOUND.MTX");
        EXPECT_TRUE(std::string(back.begin(), back.end()) ==
                    MatrixText(MatrixSet{StartingMatrixSet(), FrameSettings{}}));
        EXPECT_TRUE(std::string(saved.begin(), saved.end()) == MatrixText(MatrixSet{found, FrameSettings{}}));
        hl::disable();
    }
}

}  // namespace

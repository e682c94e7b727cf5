// Dragging points, inserting columns and rows, typing values and names, and
// the matrix files.
#include <sys/stat.h>

#include "editor/matrix_files.h"
#include "editor/value_entry.h"
#include "editor_harness.h"

using namespace core;
using namespace editor;

namespace {

using namespace edtest;

class MatrixEditing : public ::testing::Test {
  protected:
    void SetUp() override {
        hl::enable();
        WriteTga("A.TGA", Ramp);
        OpenEditingScreen("A.TGA", "A.TGA");
    }
    void TearDown() override {
        CloseEditingScreen();
        hl::disable();
    }
    // A 4 by 4 grid in both pictures: columns at 0, 100, 200, 319 and rows at 0, 60, 120, 199.
    static void Grid() {
        LayFourByFour();
        DrawMatrix();
    }
    // Presses at `from`, moves to `to` with the button held, releases.
    static void Drag(int matrix, Point from, Point to) {
        hl::move(from.x, from.y);
        hl::press(1);
        pc::mouse_state();  // the press, as the main loop saw it
        pc::mouse_state();
        hl::wait(20);
        hl::move(to.x, to.y);
        hl::release(1);
        NewPoint(matrix);
        while (hl::pending() > 0) pc::mouse_state();  // a press that picked nothing leaves its drag unread
    }
    ScratchDir dir;
};

TEST_F(MatrixEditing, APressPicksTheNearestPointWithinTenPixels) {
    Grid();
    struct Case {
        Point press;
        int column, row;  // 0: nothing picked
    };
    const Case cases[] = {
        {{103, 58}, 2, 2}, {{110, 70}, 2, 2}, {{111, 60}, 0, 0},
        {{100, 71}, 0, 0}, {{150, 60}, 0, 0}, {{195, 118}, 3, 3},
    };
    for (const Case& c : cases) {
        Grid();
        Change = 0;
        Drag(1, c.press, {c.press.x + 1, c.press.y + 1});
        if (c.column == 0) {
            EXPECT_EQ(Change, 0) << c.press.x << "," << c.press.y;
            continue;
        }
        EXPECT_EQ(Change, 1);
        EXPECT_EQ(Matrix_X[1][c.column][c.row], c.press.x + 1) << c.press.x << "," << c.press.y;
        EXPECT_EQ(Matrix_Y[1][c.column][c.row], c.press.y + 1);
    }
}

TEST_F(MatrixEditing, TiesGoToTheUpperRowThenTheLeftColumn) {
    Grid();
    // Points (2,2) at (100,60) and (2,3) moved to (100,70): a press at (100,65) is as near to both.
    Matrix_Y[1][2][3] = 70;
    Drag(1, {100, 65}, {101, 64});
    EXPECT_EQ(Matrix_X[1][2][2], 101);
    EXPECT_EQ(Matrix_Y[1][2][3], 70);
    Grid();
    Matrix_X[1][3][2] = 110;  // (3,2) at (110,60): (105,60) is as near to (2,2)
    Drag(1, {105, 60}, {104, 61});
    EXPECT_EQ(Matrix_X[1][2][2], 104);
    EXPECT_EQ(Matrix_X[1][3][2], 110);
}

TEST_F(MatrixEditing, DraggedPointsStayBetweenTheirNeighbours) {
    struct Case {
        const char* what;
        int matrix;
        Point from, to, expected;
    };
    const Case cases[] = {
        {"corner", 1, {2, 2}, {50, 50}, {0, 0}},
        {"corner of the second picture", 2, {637, 197}, {500, 100}, {639, 199}},
        {"top row moves only sideways", 1, {100, 3}, {150, 80}, {150, 0}},
        {"top row stops short of its neighbour", 1, {100, 3}, {250, 80}, {199, 0}},
        {"left column", 1, {2, 60}, {40, 10}, {0, 10}},
        {"interior, right and down", 1, {100, 60}, {260, 190}, {199, 119}},
        {"interior, left and up", 1, {100, 60}, {0, 0}, {1, 1}},
        {"right column of the second picture", 2, {637, 120}, {600, 150}, {639, 150}},
    };
    for (const Case& c : cases) {
        Grid();
        Drag(c.matrix, c.from, c.to);
        bool found = false;
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j)
                found |= Matrix_X[c.matrix][i][j] == c.expected.x && Matrix_Y[c.matrix][i][j] == c.expected.y;
        EXPECT_TRUE(found) << c.what;
        EXPECT_EQ(pc::mouse_show_counter(), 0) << c.what;
    }
    // The pointer's range is the whole screen again.
    hl::move(639, 349);
    const pc::MouseState m = pc::mouse_state();
    EXPECT_EQ(m.x, 639);
    EXPECT_EQ(m.y, 349);
}

// Inserted lines can leave a point on the same column (or row) as both its
// neighbours, as when two columns are put in where a row's points touch the
// border. Such a point has no room to move that way, and must not be let
// past its neighbours: out of its picture at the border.
TEST_F(MatrixEditing, APointWithItsNeighboursOnOneLineStaysWithThem) {
    // Row 2 of the second picture: (1,2), (2,2) and (3,2) on its left
    // border's column, (2,2) a little lower; dragged left.
    Grid();
    for (int i = 1; i <= 3; ++i) Matrix_X[2][i][2] = 320;
    Matrix_Y[2][2][2] = 61;
    DrawMatrix();
    Drag(2, {320, 62}, {300, 61});
    EXPECT_EQ(Matrix_X[2][2][2], 320);
    EXPECT_EQ(Matrix_Y[2][2][2], 61);

    // Column 2 of the first picture: (2,2), (2,3) and (2,4) on its bottom
    // border's row, (2,3) a little right; dragged down.
    Grid();
    for (int j = 2; j <= 4; ++j) Matrix_Y[1][2][j] = 199;
    Matrix_X[1][2][3] = 101;
    DrawMatrix();
    Drag(1, {102, 199}, {101, 250});
    EXPECT_EQ(Matrix_Y[1][2][3], 199);
    EXPECT_EQ(Matrix_X[1][2][3], 101);
}

TEST_F(MatrixEditing, TheDragDrawsTheMovedLinesAndLeavesNoTrace) {
    Grid();
    Drag(1, {100, 60}, {130, 90});
    const std::vector<uint8_t> after_drag(pc::page(0), pc::page(0) + 640 * 200);
    DrawMatrix();
    EXPECT_EQ(std::vector<uint8_t>(pc::page(0), pc::page(0) + 640 * 200), after_drag);
}

// Two rows may share a segment (a point may lie on its neighbour): the
// drag erases the segment of the row it moves, and the other row's, on the
// same pixels, must still show once the button is up.
TEST_F(MatrixEditing, ADragLeavesASegmentThatTwoRowsShareDrawn) {
    Max_X = 2;
    Max_Y = 4;
    const int16_t left_y[] = {0, 50, 50, 199}, right_y[] = {0, 99, 99, 199};
    for (int m = 1; m <= 2; ++m)
        for (int j = 1; j <= 4; ++j) {
            Matrix_X[m][1][j] = static_cast<int16_t>(320 * (m - 1));
            Matrix_X[m][2][j] = static_cast<int16_t>(320 * m - 1);
            Matrix_Y[m][1][j] = left_y[j - 1];
            Matrix_Y[m][2][j] = right_y[j - 1];
        }
    DrawMatrix();
    Drag(1, {319, 99}, {319, 90});
    ASSERT_EQ(Matrix_Y[1][2][2], 90);
    const std::vector<uint8_t> after_drag(pc::page(0), pc::page(0) + 640 * 200);
    DrawMatrix();
    EXPECT_EQ(std::vector<uint8_t>(pc::page(0), pc::page(0) + 640 * 200), after_drag);
}

TEST_F(MatrixEditing, RightClicksOnAnEdgeInsertColumnsAndRows) {
    hl::click(100, 2, 2);
    EXPECT_EQ(NextAction(), Action::None);
    EXPECT_EQ(Max_X, 3);
    EXPECT_EQ(Change, 1);
    for (int j = 1; j <= 2; ++j) {
        EXPECT_EQ(Matrix_X[1][2][j], 100);
        EXPECT_EQ(Matrix_X[2][2][j], 420);
        EXPECT_EQ(Matrix_X[1][3][j], 319);
    }
    EXPECT_EQ(Matrix_Y[1][2][2], 199);

    // A click in the top-left corner zone inserts a column and a row.
    hl::wait(20);
    hl::click(3, 2, 2);
    NextAction();
    EXPECT_EQ(Max_X, 4);
    EXPECT_EQ(Max_Y, 3);
    // 3/100 and 2/199 as floats lie just below their quotients: the products truncate to 2 and 1.
    EXPECT_EQ(Matrix_X[1][2][1], 2);
    EXPECT_EQ(Matrix_Y[1][1][2], 1);
    EXPECT_EQ(Matrix_X[2][1][2], 320);  // the new row starts on the border of both pictures
    EXPECT_EQ(pc::mouse_show_counter(), 0);
}

TEST_F(MatrixEditing, TheInsertedPointSitsAtTheClickedFraction) {
    // Top points at x 10 and 16: 5/6 as the nearest float lies just below 5/6, and 6 times it truncates to 4.
    Max_X = 3;
    const int16_t xs[] = {0, 10, 16};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) {
            Matrix_X[1][i][j] = i == 3 ? 319 : xs[i - 1];
            Matrix_X[2][i][j] = static_cast<int16_t>(320 + (i == 3 ? 319 : xs[i - 1]));
            Matrix_Y[1][i][j] = Matrix_Y[2][i][j] = j == 1 ? 0 : 199;
        }
    Matrix_X[1][3][1] = 16;
    AddLine(1, 1, 1, 15, 1);
    EXPECT_EQ(Max_X, 4);
    EXPECT_EQ(Matrix_X[1][3][1], 14);
    // Clicks on an existing point or outside the span insert nothing.
    AddLine(1, 1, 1, 10, 1);
    AddLine(1, 2, 2, 319, 250);
    EXPECT_EQ(Max_X, 4);
    EXPECT_EQ(Max_Y, 2);
}

TEST_F(MatrixEditing, ColumnsAndRowsStopAtThirtyTwo) {
    for (int n = 0; n < 30; ++n) {
        AddLine(1, 1, 1, Matrix_X[1][1][1] + 1, 1);  // always between columns 1 and 2
        AddLine(1, 1, 2, 1, Matrix_Y[1][1][1] + 1);
    }
    EXPECT_EQ(Max_X, 32);
    EXPECT_EQ(Max_Y, 32);
    int16_t x0[3][33][33];
    std::memcpy(x0, Matrix_X, sizeof x0);
    AddLine(1, 1, 1, 318, 1);
    AddLine(1, 2, 2, 318, 150);
    EXPECT_EQ(Max_X, 32);
    EXPECT_EQ(Max_Y, 32);
    EXPECT_EQ(std::memcmp(x0, Matrix_X, sizeof x0), 0);
    for (int i = 1; i <= 32; ++i) EXPECT_LE(Matrix_X[1][i][32], 319);
}

// ---- Value and name entry ----

TEST_F(MatrixEditing, TypedFrameValuesAreHeldTo1To255) {
    struct Case {
        const char* keys;
        int value;
    };
    const Case cases[] = {{"999\r", 255},  {"0\r", 1},       {"\r", 1},     {"1234\r", 123},
                          {"4a:x2\r", 42}, {"77\b\b5\r", 5}, {"\b\b9\r", 9}};
    for (const Case& c : cases) {
        Type(c.keys);
        moveto(155, 274);
        EXPECT_EQ(GetNumber(), c.value) << c.keys;
    }
    // Backspace to the start leaves the field cleared.
    setfillstyle(SOLID_FILL, 14);
    bar(141, 271, 189, 284);
    Type("12\b\b\r");
    moveto(155, 274);
    GetNumber();
    for (int x = 155; x < 175; ++x) EXPECT_EQ(Pixel0(x, 276), 14) << x;
}

TEST_F(MatrixEditing, CorrectionsKeepStartEndAndTotalInOrder) {
    struct Case {
        int location;
        const char* keys;
        int total, start, end, redraws;
    };
    const Case cases[] = {
        {3, "10\r", 10, 1, 10, 1},   // a lowered total pulls the end down
        {4, "30\r", 25, 25, 25, 1},  // a start beyond the end is pulled back
        {3, "5\r", 5, 5, 5, 2},      // from 25/25/25: start, then end
        {5, "20\r", 25, 1, 20, 0},
    };
    for (const Case& c : cases) {
        Total_Frames = 25;
        End_Frame = 25;
        Start_Frame = c.location == 3 && c.total == 5 ? 25 : 1;
        PanelDraws = 0;
        Type(c.keys);
        GetValue(static_cast<Action>(c.location));
        EXPECT_EQ(Total_Frames, c.total) << c.keys;
        EXPECT_EQ(Start_Frame, c.start) << c.keys;
        EXPECT_EQ(End_Frame, c.end) << c.keys;
        EXPECT_EQ(PanelDraws, c.redraws) << c.keys;
    }
}

TEST_F(MatrixEditing, KeysTypedBeforeAnEntryAreThrownAway) {
    pc::kb_push(0x0231);  // "1" waiting before the entry starts
    Type("7\r");
    moveto(155, 274);
    EXPECT_EQ(GetNumber(), 7);
}

TEST_F(MatrixEditing, NamesAreUpperCasedAndGetTheirExtension) {
    struct Case {
        const char* keys;
        const char* name;
    };
    const Case cases[] = {
        {"a:\\mesh\r", "A:\\MESH.MTX"},
        {"\r", ".MTX"},
        {"my.file\r", "MYFILE.MTX"},
        {"abc\x1b", ""},
        {"ab\bc\r", "AC.MTX"},
        {"0123456789012345678901234567890123456789\r", "0123456789012345678901234567890123.MTX"},
    };
    for (const Case& c : cases) {
        Type(c.keys);
        char name[50];
        std::memset(name, 'x', sizeof name);
        GetString(name);
        EXPECT_STREQ(name, c.name) << c.keys;
        EXPECT_EQ(name[49], 0);
    }
    // Keys without a character do not enter the name.
    hl::wait(20);
    hl::key(0x4B00);
    hl::type("q\r");
    char name[50];
    GetString(name);
    EXPECT_STREQ(name, "Q.MTX");
}

// ---- Matrix files ----

std::string Slurp(const char* name) {
    const std::vector<uint8_t> b = ReadFile(name);
    return {b.begin(), b.end()};
}

TEST_F(MatrixEditing, AFreshSaveHoldsTheStartingMatricesOnOneLine) {
    Type("fresh\r");
    SaveMatrix();
    const std::string text = Slurp("FRESH.MTX");
    std::string expected = "1 25 25 2 2";
    for (int m = 1; m <= 2; ++m)
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 32; ++i) {
                int x = 0, y = 0;
                if (i <= 2 && j <= 2) {
                    x = 320 * (m - 1) + (i == 2 ? 319 : 0);
                    y = j == 2 ? 199 : 0;
                }
                expected += " " + std::to_string(x) + " " + std::to_string(y);
            }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(Change, 0);
}

TEST_F(MatrixEditing, SaveThenLoadRestoresEverythingButModeAndFormat) {
    AddLine(1, 1, 1, 100, 1);
    AddLine(2, 1, 2, 320, 80);
    Matrix_X[1][2][2] = 140;
    Total_Frames = 40;
    Start_Frame = 3;
    End_Frame = 30;
    Type("work\r");
    SaveMatrix();
    int16_t x0[3][33][33], y0[3][33][33];
    std::memcpy(x0, Matrix_X, sizeof x0);
    std::memcpy(y0, Matrix_Y, sizeof y0);

    StartingMatrices();
    Max_X = Max_Y = 2;
    Total_Frames = Start_Frame = End_Frame = 9;
    Mode = MorphMode::Warp;
    OutFormat = OutputFormat::Fli;
    Change = 1;
    Type("WORK\r");
    LoadMatrix();
    EXPECT_EQ(std::memcmp(x0[1], Matrix_X[1], sizeof x0[1] * 2), 0);
    EXPECT_EQ(std::memcmp(y0[1], Matrix_Y[1], sizeof y0[1] * 2), 0);
    EXPECT_EQ(Max_X, 3);
    EXPECT_EQ(Max_Y, 3);
    EXPECT_EQ(Total_Frames, 40);
    EXPECT_EQ(Start_Frame, 3);
    EXPECT_EQ(End_Frame, 30);
    EXPECT_EQ(Mode, MorphMode::Warp);
    EXPECT_EQ(OutFormat, OutputFormat::Fli);
    EXPECT_EQ(Change, 0);
}

// The numbers of a whole matrix file after its first nine: the rest of the
// first matrix's 2 by 2 corners and the second's, written in the other forms
// the C library reads, every other point 0 0.
std::string RestOfHandMadeFile() {
    std::string text;
    for (int m = 1; m <= 2; ++m) {
        for (int j = 1; j <= 32; ++j) {
            for (int i = 1; i <= 32; ++i) {
                if (m == 1 && j == 1 && i <= 2) continue;  // in the hand-made part
                const int x = i == 2 && j <= 2 ? 319 : 0, y = j == 2 ? 199 : 0;
                if (m == 1 && (i > 2 || j > 2)) {
                    text += "\t0 0";
                } else if (m == 1) {
                    text += " " + std::to_string(x) + " 0307";  // 199 in octal
                } else if (i <= 2 && j <= 2) {
                    text += "\n0x" + std::string(i == 2 ? "27F" : "140") + " +" + std::to_string(y);
                } else {
                    text += " 0 -0";
                }
            }
        }
    }
    return text;
}

TEST_F(MatrixEditing, HandMadeFilesReadLikeTheCLibrary) {
    // Line breaks and tabs between numbers, an octal 010, a hexadecimal 0x14 and a sign.
    std::ofstream("HAND.MTX") << "1\n010\t0x14 2\r\n+2\n 0 0 0x13F -0" << RestOfHandMadeFile() << "\r\n";
    Type("hand\r");
    LoadMatrix();
    EXPECT_EQ(Start_Frame, 1);
    EXPECT_EQ(End_Frame, 8);
    EXPECT_EQ(Total_Frames, 20);
    EXPECT_EQ(Max_X, 2);
    EXPECT_EQ(Max_Y, 2);
    EXPECT_EQ(Matrix_X[1][2][1], 319);
    EXPECT_EQ(Matrix_Y[1][2][1], 0);
    EXPECT_EQ(Matrix_X[1][2][2], 319);
    EXPECT_EQ(Matrix_Y[1][2][2], 199);
    EXPECT_EQ(Matrix_X[2][1][2], 320);
    EXPECT_EQ(Matrix_X[2][2][2], 639);
    EXPECT_EQ(Matrix_Y[2][2][2], 199);
    EXPECT_EQ(Change, 0);
}

TEST_F(MatrixEditing, FilesThatWouldLeadOutsideTheScreenAreRefusedWhole) {
    const char* files[] = {
        "1 25 25 33 2",             // too many columns
        "1 25 25 1 2",              // too few
        "1 25 300 2 2",             // a frame value above 255
        "5 4 25 2 2",               // start after end
        "1 25 25 2 2 0 0 400 0",    // a point outside the first picture
        "1 25 25 2 2 0 0 99999 0",  // a number too large for the field
        "",                         // empty
        "1 25 25 2 2 0 0 319 0",    // ends before its last value
        "\xEF\xBB\xBF"
        "1 25 25 2 2",    // a byte-order mark before the first number
        "1e3 25 25 2 2",  // not a number the C library reads whole
        "junk",
        "1 25 25 2 2 08 0",  // 8 is no octal digit
    };
    for (const char* text : files) {
        std::ofstream("BAD.MTX") << text;
        int16_t x0[3][33][33];
        std::memcpy(x0, Matrix_X, sizeof x0);
        Change = 1;
        Type("bad\r");
        hl::wait(20);
        hl::key(0x3920);  // the key press that acknowledges the message
        LoadMatrix();
        EXPECT_EQ(std::memcmp(x0, Matrix_X, sizeof x0), 0) << text;
        EXPECT_EQ(Max_X, 2) << text;
        EXPECT_EQ(Total_Frames, 25) << text;
        EXPECT_EQ(Start_Frame, 1) << text;
        EXPECT_EQ(Change, 1) << text;
        EXPECT_EQ(hl::pending(), 0u) << text;
    }
}

TEST_F(MatrixEditing, AMissingFileOrEscapeChangesNothing) {
    Change = 1;
    Type("nothere\r");
    hl::wait(20);
    hl::key(0x3920);
    LoadMatrix();
    EXPECT_EQ(Change, 1);
    EXPECT_EQ(hl::pending(), 0u);
    Type("x\x1b");
    SaveMatrix();
    EXPECT_EQ(Change, 1);
    EXPECT_FALSE(std::filesystem::exists("X.MTX"));
}

TEST_F(MatrixEditing, AFailedSaveKeepsTheOldFileAndTheChange) {
    std::ofstream("KEEP.MTX") << "old contents";
    // A directory standing where the file would go cannot be replaced.
    std::filesystem::create_directory("DIR.MTX");
    Change = 1;
    Type("dir\r");
    hl::wait(20);
    hl::key(0x3920);
    SaveMatrix();
    EXPECT_EQ(Change, 1);
    EXPECT_TRUE(std::filesystem::is_directory("DIR.MTX"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}),
              3);  // A.TGA, KEEP.MTX, DIR.MTX: no leftovers
    if (geteuid() != 0) {
        // Where permissions hold: a read-only directory keeps its old file.
        std::filesystem::create_directory("RO");
        std::ofstream("RO/KEEP.MTX") << "old contents";
        chmod("RO", 0555);
        Type("ro\\keep\r");
        hl::wait(20);
        hl::key(0x3920);
        SaveMatrix();
        EXPECT_EQ(Slurp("RO/KEEP.MTX"), "old contents");
        EXPECT_EQ(Change, 1);
        chmod("RO", 0755);
    }
    EXPECT_EQ(Slurp("KEEP.MTX"), "old contents");
}

// A read-only matrix file is one that cannot be created: the message, a
// key, and the file and Change as they were. A private one stays private.
TEST_F(MatrixEditing, SavesKeepTheRightsOfTheOldFile) {
    std::ofstream("RO.MTX") << "old contents";
    chmod("RO.MTX", 0444);
    std::ofstream("PRIV.MTX") << "old contents";
    chmod("PRIV.MTX", 0600);
    Change = 1;
    Type("ro\r");
    hl::wait(20);
    hl::key(0x3920);
    SaveMatrix();
    EXPECT_EQ(Change, 1);
    EXPECT_EQ(hl::pending(), 0u) << "the key that ends the message was taken";
    EXPECT_EQ(Slurp("RO.MTX"), "old contents");
    Type("priv\r");
    SaveMatrix();
    EXPECT_EQ(Change, 0);
    EXPECT_EQ(Slurp("PRIV.MTX"), MatrixText());
    struct stat st;
    ASSERT_EQ(stat("PRIV.MTX", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat("RO.MTX", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// ---- A whole session ----

TEST(Session, DragThenSaveWritesTheMovedPoint) {
    hl::enable();
    ScratchDir dir;
    WriteTga("A.TGA", Ramp);
    hl::wait(20);
    hl::click(160, 2, 2);  // right click on the top edge: a column at x 160
    hl::wait(20);
    hl::move(160, 100);  // no point there: nothing picked
    hl::wait(20);
    hl::move(161, 1);
    hl::press(1);  // picks the new top point
    hl::move(170, 3);
    hl::move(180, 5);
    hl::release(1);
    Click(kSave);
    hl::wait(20);
    Type("session\r");
    Click(kQuit);
    const RunResult r = RunEditor({"A.TGA", "A.TGA"});
    EXPECT_FALSE(r.script_ended);
    EXPECT_EQ(r.out, "\n\n\nThanks for using Zentix!\n\n");  // saved: no question
    const std::string text = Slurp("SESSION.MTX");
    EXPECT_EQ(text.rfind("1 25 25 3 2 0 0 180 0 319 0 0 0", 0), 0u) << text.substr(0, 60);
    EXPECT_NE(text.find(" 0 199 160 199 319 199 "), std::string::npos);
    hl::disable();
}

}  // namespace

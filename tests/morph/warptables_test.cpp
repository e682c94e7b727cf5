/*
 * Tests how warp tables are built from two matrices of control points, using PictureTables for the
 * pictures' tables, WarpMatrix for a frame's tables, WriteTable for table files, and FindX, FindY
 * and NewMatrix directly. The fixture's matrices and view are shared by the helpers and the code
 * under test, and each test sets matrix points before building tables. Results are compared either
 * with worked values or with what FindX and FindY give for the same line. Matrix 2's x coordinates
 * carry an offset of 320, which the tests add when setting points and subtract when comparing.
 */
#include "morph/warptables.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/matrix.h"
#include "morph/runview.h"
#include "morph_util.h"

using namespace base;
using namespace core;
using namespace morph;

namespace {

using namespace morphtest;

class WarpTables : public MorphTest {
  protected:
    // Writes the table of matrix m to the file `name`, limited to the chosen parts; the Result is
    // false with a reason when the file cannot be written.
    Result Table(const std::string& name, int m, TableParts parts = TableParts::Both) {
        return WriteTable(name, matrices, m, parts, view);
    }
    // The four tables of the frame of weight p1.
    void Warp(int p1) { WarpMatrix(matrices, p1, tables, view); }
    // Table n of `tables`.
    std::vector<int> Values(int n) const {
        // Copies the entries into ints so they compare directly with the vector ReadTable gives.
        return std::vector<int>(tables.mtx[n].begin(), tables.mtx[n].end());
    }

    // Filled by PictureTables and Warp; the tests read entries 1 to 6 of its mtx.
    morph::WarpTables tables;
};

// A grid of straight lines: column c at x = (c - 1) * 319 / (max_x - 1),
// row r at y = (r - 1) * 199 / (max_y - 1), in both matrices.
void StraightGrid(Matrices& mx, int max_x, int max_y) {
    // Both matrices share one size, so the counts are set once.
    mx.max_x = static_cast<int16_t>(max_x);
    mx.max_y = static_cast<int16_t>(max_y);
    for (int m = 1; m <= 2; ++m) {
        for (int c = 1; c <= max_x; ++c) {
            for (int r = 1; r <= max_y; ++r) {
                // Integer division puts the last column at exactly 319; for max_x 32, column 2
                // lands at 319 / 31 = 10.
                mx.x[m][c][r] = static_cast<int16_t>((c - 1) * 319 / (max_x - 1) + (m == 2 ? 320 : 0));
                mx.y[m][c][r] = static_cast<int16_t>((r - 1) * 199 / (max_y - 1));
            }
        }
    }
}

// With the fixture's matrices left as they are, each line runs along the picture's border.
TEST_F(WarpTables, TwoByTwoTablesDescribeTheBorder) {
    PictureTables(matrices, tables, view);
    Warp(77);
    struct Case {
        int table;
        int column_lines, row_lines;
    };
    // Each line of the table has two entries: columns at x 0 and 319 on each of 200 scanlines,
    // rows at y 0 and 199 on each of 320 columns. Tables 1 and 2 hold both parts, tables 3 and 5
    // only columns, and tables 4 and 6 only rows.
    for (const Case& c : {Case{1, 200, 320}, Case{2, 200, 320}, Case{3, 200, 0}, Case{4, 0, 320},
                          Case{5, 200, 0}, Case{6, 0, 320}}) {
        SCOPED_TRACE(c.table);
        const std::vector<int> v = Values(c.table);
        // For tables 1 and 2 this is 2 * (200 + 320) = 1040 entries.
        ASSERT_EQ(v.size(), static_cast<size_t>(2 * (c.column_lines + c.row_lines)));
        for (int i = 0; i < c.column_lines; ++i) {
            ASSERT_EQ(v[2 * i], 0);
            ASSERT_EQ(v[2 * i + 1], 319);
        }
        for (int i = c.column_lines; i < c.column_lines + c.row_lines; ++i) {
            ASSERT_EQ(v[2 * i], 0);
            ASSERT_EQ(v[2 * i + 1], 199);
        }
    }
    EXPECT_EQ(view.restores, 6);
}

TEST_F(WarpTables, FullMatrixTableHasRowCrossingsAtByte12800) {
    StraightGrid(matrices, 32, 32);
    ASSERT_TRUE(Table("MTX1.DAT", 1));
    // There are 200 * 32 column entries plus 320 * 32 row entries, 16640 entries of two bytes
    // each, which makes 33280 bytes.
    EXPECT_EQ(std::filesystem::file_size("MTX1.DAT"), 33280u);
    const std::vector<int> v = ReadTable("MTX1.DAT");
    for (int y = 0; y < 200; ++y) {
        // The columns are vertical, so on every scanline column c sits at its row-1 x.
        for (int c = 1; c <= 32; ++c) ASSERT_EQ(v[y * 32 + c - 1], matrices.x[1][c][1]) << y << " " << c;
    }
    // The column part fills 200 * 32 entries, which is 12800 bytes, so the row entries start at
    // entry 6400.
    const int rows_at = 12800 / 2;
    for (int x = 0; x < 320; ++x) {
        for (int r = 1; r <= 32; ++r)
            ASSERT_EQ(v[rows_at + x * 32 + r - 1], matrices.y[1][1][r]) << x << " " << r;
    }
    // One dot is drawn for each entry, and none lands outside the picture.
    EXPECT_EQ(view.dots, 200 * 32 + 320 * 32);
    EXPECT_EQ(view.dots_outside, 0);
}

TEST_F(WarpTables, SlantedSegmentIsExactAtEveryScanline) {
    // Column 1 from (10, 0) to (300, 199): (y - y1) * (x2 - x1) needs more than 16 bits.
    for (int m = 1; m <= 2; ++m) {
        matrices.x[m][1][1] = static_cast<int16_t>(10 + (m == 2 ? 320 : 0));
        matrices.x[m][1][2] = static_cast<int16_t>(300 + (m == 2 ? 320 : 0));
    }
    ASSERT_TRUE(Table("MTX1.DAT", 1, TableParts::ColumnsOnly));
    ASSERT_TRUE(Table("MTX2.DAT", 2, TableParts::ColumnsOnly));
    for (const char* name : {"MTX1.DAT", "MTX2.DAT"}) {
        const std::vector<int> v = ReadTable(name);
        // There are two columns per scanline, and column 1 is at the even index.
        ASSERT_EQ(v.size(), 400u);
        for (int y = 0; y < 200; ++y) {
            // The value is truncated: at y 100 it is 10 + 29000 / 199 = 10 + 145 = 155. With y at
            // 199, the product 199 * 290 = 57710 is more than an int16_t can hold.
            ASSERT_EQ(v[y * 2], 10 + static_cast<int64_t>(y) * 290 / 199) << name << " scanline " << y;
        }
    }
}

TEST_F(WarpTables, FlatAndUncrossedSegments) {
    struct Case {
        const char* what;
        int max, m;
        std::vector<std::pair<int, int>> points;  // (x, y) in picture coordinates, in matrix order
        bool column;                              // FindX of column 1, else FindY of row 1
        int at, expected;
    };
    // These are traced values. Before the flat segment, 99 * 40 / 100 = 39. Below it, 90 + 1 * 110
    // / 99 = 91. For the fold at y 100, the third segment from (50, 60) to (250, 199) gives 50 +
    // 40 * 200 / 139.
    const std::vector<Case> cases = {
        {"before the flat segment", 4, 1, {{0, 0}, {40, 100}, {90, 100}, {200, 199}}, true, 99, 39},
        {"on the flat segment, a later one wins",
         4,
         1,
         {{0, 0}, {40, 100}, {90, 100}, {200, 199}},
         true,
         100,
         90},
        {"below it", 4, 1, {{0, 0}, {40, 100}, {90, 100}, {200, 199}}, true, 101, 91},
        {"flat alone, its own scanline", 2, 1, {{10, 50}, {200, 50}}, true, 50, 10},
        {"flat alone, widened to the next", 2, 2, {{10, 50}, {200, 50}}, true, 51, 200},
        {"flat row, its own column", 2, 2, {{30, 40}, {30, 90}}, false, 30, 40},
        {"flat row, widened", 2, 1, {{30, 40}, {30, 90}}, false, 31, 90},
        {"uncrossed scanline above: nearest point", 2, 1, {{0, 50}, {100, 150}}, true, 10, 0},
        {"uncrossed scanline below: nearest point", 2, 1, {{0, 50}, {100, 150}}, true, 190, 100},
        {"folded column: last crossing wins",
         4,
         1,
         {{0, 0}, {100, 150}, {50, 60}, {250, 199}},
         true,
         100,
         50 + 40 * 200 / 139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Matrix 2's points lie 320 to the right, so the offset is added here as well.
        const int offset = c.m == 2 ? 320 : 0;
        for (size_t k = 0; k < c.points.size(); ++k) {
            const int i = static_cast<int>(k) + 1;
            if (c.column) {
                // Only the count along the tested line matters, so max_y is set for columns and
                // max_x for rows.
                matrices.max_y = static_cast<int16_t>(c.max);
                matrices.x[c.m][1][i] = static_cast<int16_t>(c.points[k].first + offset);
                matrices.y[c.m][1][i] = static_cast<int16_t>(c.points[k].second);
            } else {
                matrices.max_x = static_cast<int16_t>(c.max);
                matrices.x[c.m][i][1] = static_cast<int16_t>(c.points[k].first + offset);
                matrices.y[c.m][i][1] = static_cast<int16_t>(c.points[k].second);
            }
        }
        EXPECT_EQ(c.column ? FindX(matrices, c.m, 1, c.at) : FindY(matrices, c.m, 1, c.at), c.expected);
    }
}

TEST_F(WarpTables, TablesHoldWhatFindXAndFindYGive) {
    // Fixed seeds make the random matrices the same on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> anywhere(-700, 1000), jitter(-30, 30);
    struct Case {
        const char* what;
        std::function<std::pair<int, int>(int, int)> point;  // (x, y) of column c, row r
    };
    const Case cases[] = {
        {"points anywhere: values inside the picture, folds and all",
         [&](int, int) {
             // Points may fall far outside the 320 by 200 picture, so lines can fold and cross.
             return std::pair{anywhere(rng), anywhere(rng)};
         }},
        {"an editor's matrix: the border kept, inner lines slanting both ways",
         [&](int c, int r) {
             const int x = (c - 1) * 319 / 4, y = (r - 1) * 199 / 3;
             // Columns 1 and 5 and rows 1 and 4 stay on the grid, while inner points move up to 30
             // either way.
             return std::pair{c == 1 || c == 5 ? x : x + jitter(rng), r == 1 || r == 4 ? y : y + jitter(rng)};
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        matrices.max_x = 5;
        matrices.max_y = 4;
        for (int c = 1; c <= 5; ++c) {
            for (int r = 1; r <= 4; ++r) {
                const auto [x, y] = k.point(c, r);
                matrices.x[1][c][r] = static_cast<int16_t>(x);
                matrices.y[1][c][r] = static_cast<int16_t>(y);
            }
        }
        // This is reset for each case so the check below counts only this table's dots.
        view.dots_outside = 0;
        ASSERT_TRUE(Table("MTX1.DAT", 1));
        const std::vector<int> v = ReadTable("MTX1.DAT");
        // The first 200 * 5 = 1000 entries are column x values and the remaining 320 * 4 are row y
        // values, each bounded by the picture.
        ASSERT_EQ(v.size(), static_cast<size_t>(200 * 5 + 320 * 4));
        for (size_t i = 0; i < v.size(); ++i) ASSERT_LE(v[i], i < 1000 ? 319 : 199) << i;
        EXPECT_EQ(view.dots_outside, 0);
        // Only scanlines 1 to 198 are compared with FindX, and the edge scanlines are left out.
        for (int y = 1; y < 199; ++y) {
            for (int c = 1; c <= 5; ++c)
                ASSERT_EQ(v[y * 5 + c - 1], FindX(matrices, 1, c, y)) << y << " " << c;
        }
        for (int x = 1; x < 319; ++x) {
            for (int r = 1; r <= 4; ++r)
                ASSERT_EQ(v[1000 + x * 4 + r - 1], FindY(matrices, 1, r, x)) << x << " " << r;
        }
    }
}

TEST_F(WarpTables, InBetweenMatrixWeights) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> px(0, 319), py(0, 199);
    matrices.max_x = 7;
    matrices.max_y = 6;
    for (int c = 1; c <= 7; ++c) {
        for (int r = 1; r <= 6; ++r) {
            matrices.x[1][c][r] = static_cast<int16_t>(px(rng));
            matrices.y[1][c][r] = static_cast<int16_t>(py(rng));
            matrices.x[2][c][r] = static_cast<int16_t>(px(rng) + 320);
            matrices.y[2][c][r] = static_cast<int16_t>(py(rng));
        }
    }
    struct Case {
        int a, b, p1;
        int x_from, y_from;  // matrix the in-between point must lie near (within 1) or equal (a or b set)
    };
    for (const Case& k :
         {Case{0, 0, 1, 1, 1}, Case{0, 0, 255, 2, 2}, Case{2, 1, 128, 2, 1}, Case{1, 2, 9, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "a " << k.a << " b " << k.b << " p1 " << k.p1);
        NewMatrix(matrices, k.a, k.b, k.p1, 256 - k.p1);
        for (int c = 1; c <= 7; ++c) {
            for (int r = 1; r <= 6; ++r) {
                // Matrix 2's x is stored 320 to the right, so the offset is taken off before
                // comparing with matrix 0.
                const int x = matrices.x[k.x_from][c][r] - (k.x_from == 2 ? 320 : 0);
                const int y = matrices.y[k.y_from][c][r];
                if (k.a != 0) {
                    ASSERT_EQ(matrices.x[0][c][r], x);
                } else {
                    // A blend may round either way, so within 1 is accepted.
                    ASSERT_LE(std::abs(matrices.x[0][c][r] - x), 1);
                }
                if (k.b != 0) {
                    ASSERT_EQ(matrices.y[0][c][r], y);
                } else {
                    ASSERT_LE(std::abs(matrices.y[0][c][r] - y), 1);
                }
            }
        }
    }
}

TEST_F(WarpTables, FrameTablesHoldTheInBetweenLines) {
    // A 3 by 3 matrix whose middle column and row are straight: at x 160 and
    // y 100 over the first picture, at x 200 and y 140 over the second.
    StraightGrid(matrices, 3, 3);
    for (int i = 1; i <= 3; ++i) {
        matrices.x[1][2][i] = 160;
        // Here 520 is x 200 in the second picture plus its 320 offset.
        matrices.x[2][2][i] = 520;
        matrices.y[1][i][2] = 100;
        matrices.y[2][i][2] = 140;
    }
    Warp(64);  // x 170 = (160 * 192 + 200 * 64) / 256, y 110 likewise
    struct Case {
        int table;
        int lines, middle, last;
    };
    // Each line holds three entries, one per column or row of the 3 by 3 matrix. The middle y is
    // (100 * 192 + 140 * 64) / 256 = 28160 / 256 = 110.
    for (const Case& c :
         {Case{3, 200, 170, 319}, Case{4, 320, 110, 199}, Case{5, 200, 170, 319}, Case{6, 320, 110, 199}}) {
        SCOPED_TRACE(c.table);
        const std::vector<int> v = Values(c.table);
        ASSERT_EQ(v.size(), static_cast<size_t>(3 * c.lines));
        for (int i = 0; i < c.lines; ++i) {
            ASSERT_EQ(v[3 * i], 0);
            ASSERT_EQ(v[3 * i + 1], c.middle) << i;
            ASSERT_EQ(v[3 * i + 2], c.last);
        }
    }
}

// The file form of a table holds the values the warp is given, low byte first.
TEST_F(WarpTables, TableFilesHoldTheTablesInMemory) {
    StraightGrid(matrices, 5, 4);
    // This moves one inner point of matrix 2 to x 180 in its picture, so the files and the tables
    // differ from a plain grid.
    matrices.x[2][3][2] = 500;
    matrices.y[1][2][3] = 140;
    PictureTables(matrices, tables, view);
    Warp(100);
    struct Case {
        int table;
        int m;
        TableParts parts;
    };
    // Table 1 comes from matrix 1 and table 2 from matrix 2, each written with both parts.
    for (const Case& c : {Case{1, 1, TableParts::Both}, Case{2, 2, TableParts::Both}}) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(Table("TABLE.DAT", c.m, c.parts));
        EXPECT_EQ(ReadTable("TABLE.DAT"), Values(c.table));
    }
    // The frame's tables are those of matrix 0 as WarpMatrix left it for the last one.
    ASSERT_TRUE(Table("TABLE.DAT", 0, TableParts::RowsOnly));
    EXPECT_EQ(ReadTable("TABLE.DAT"), Values(6));
}

TEST_F(WarpTables, TableThatCannotBeCreatedIsReported) {
    // A directory with the table's name cannot be opened as a file.
    std::filesystem::create_directory("MTX3.DAT");
    const Result written = Table("MTX3.DAT", 1, TableParts::ColumnsOnly);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.why(), "Unable to write MTX3.DAT");
    // The failed write leaves the directory where it was.
    EXPECT_TRUE(std::filesystem::is_directory("MTX3.DAT"));
}

}  // namespace

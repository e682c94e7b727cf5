// In-between matrices and the warp tables "MTX1.DAT" to "MTX6.DAT": for every
// scanline the x at which each matrix column crosses it, for every pixel
// column the y at which each matrix row crosses it, as 16-bit values. The
// pixel warp reads nothing but these tables. A run hands them from the
// tables' builder to the warp in memory: they were only ever a channel
// between the two, in a directory nobody else sees. Their file form
// (little-endian, no header) is kept for whoever wants them on disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/matrix.h"
#include "core/picture.h"
#include "morph/runview.h"

namespace morph {

// Which crossings a table holds: both parts, or one of them.
enum class TableParts : int { Both = 0, RowsOnly = 1, ColumnsOnly = 2 };

// Largest table: 200 column crossings and 320 row crossings for each of 32 columns and rows.
constexpr size_t kMaxTableValues = (base::kPictureHeight + base::kPictureWidth) * core::kMaxLines;

// The six tables of a run, each as its file would hold it (values in file
// order); table n is tables[n], 1 to 6. An empty table is a missing one:
// the warp of its picture is then skipped, as for a missing file.
struct WarpTables {
    std::vector<uint16_t> mtx[7];
};

// Matrix 0 of `m` becomes the in-between matrix of weight p1 (p2 = 256 - p1);
// a != 0 takes its x, b != 0 its y from that matrix instead.
void NewMatrix(core::Matrices& m, int a, int b, int p1, int p2);
int FindX(const core::Matrices& m, int Matrix, int xx, int y);
int FindY(const core::Matrices& m, int Matrix, int yy, int x);
// The table of matrix `Matrix` in file order into `table` (kMaxTableValues
// long), with its dots shown; returns the number of values. Nothing when the
// counts match no table.
size_t CreateMatrices(const core::Matrices& m, int Matrix, TableParts include, RunView& view,
                      uint16_t* table);
// Table values to `stream`, each low byte first, in one write.
bool MatrixWrite(std::FILE* stream, uint16_t* values,
                 size_t count);  // values are swapped and back on a big-endian host

// Creates table `name` of matrix `Matrix`. A table that cannot be created or
// fully written is deleted (the warp of that picture is then skipped); the
// failure names the table without its directory.
base::Result WriteTable(const std::string& name, const core::Matrices& m, int Matrix, TableParts include,
                        RunView& view);

// The tables of both pictures, MTX1.DAT and MTX2.DAT, each after a restore
// of the picture area.
void PictureTables(const core::Matrices& m, WarpTables& tables, RunView& view);

// The four tables of the frame of weight p1, MTX3.DAT to MTX6.DAT, through
// matrix 0 of `m`.
void WarpMatrix(core::Matrices& m, int p1, WarpTables& tables, RunView& view);

// Bytes of a table with both parts, and where its row crossings begin.
constexpr long ColumnCrossingBytes(int max_x) { return 400L * max_x; }
constexpr long RowCrossingBytes(int max_y) { return 640L * max_y; }

}  // namespace morph

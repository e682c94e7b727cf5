// In-between matrices and the warp tables "MTX1.DAT" to "MTX6.DAT": for every
// scanline the x at which each matrix column crosses it, for every pixel
// column the y at which each matrix row crosses it, as 16-bit little-endian
// values. The pixel warp reads nothing but these files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pc/dosfs.h"

// The table being written; opened "wb" by the caller of CreateMatrices.
// Nothing is written while it is null.
extern pc::FilePtr MatrixStream;

// Tables of this run that could not be created or written. The frame loop
// clears it at the start of a run; the first failure of a run is shown.
extern int TableFailures;

void NewMatrix(int a, int b, int p1, int p2);
void WarpMatrix(int p1);
void CreateMatrices(int Matrix, int include);
int FindX(int Matrix, int xx, int y);
int FindY(int Matrix, int yy, int x);
// Table values to MatrixStream, each low byte first, in one write: a
// stream call per value would cost more than computing the value.
void MatrixWrite(const uint16_t* values, size_t count);

// Opens `name` as MatrixStream, CreateMatrices(Matrix, include), closes it.
// A table that cannot be created or fully written is deleted and reported
// (View->failure, the first of a run); returns false then.
bool WriteTable(const char* name, int Matrix, int include);

// Bytes of a table with both parts, and where its row crossings begin.
constexpr long ColumnCrossingBytes(int max_x) { return 400L * max_x; }
constexpr long RowCrossingBytes(int max_y) { return 640L * max_y; }

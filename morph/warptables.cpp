#include "morph/warptables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "core/picture.h"
#include "divide.h"
#include "pc/dosfs.h"

using namespace base;
using namespace core;

namespace morph {

namespace {

// Point (c, r) of matrix m in picture coordinates.
int PointX(const Matrices& mx, int m, int c, int r) { return mx.x[m][c][r] - (m == 2 ? kPictureWidth : 0); }
int PointY(const Matrices& mx, int m, int c, int r) { return mx.y[m][c][r]; }

// A column or row of a loaded matrix that leaves the picture border may leave
// a scanline uncrossed or point outside the picture; the tables always hold
// values inside it.
int ClampX(int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, 0, kPictureWidth - 1)); }
int ClampY(int64_t y) { return static_cast<int>(std::clamp<int64_t>(y, 0, kPictureHeight - 1)); }

// Columns or rows in use, never beyond the arrays.
int Columns(const Matrices& mx) { return std::clamp<int>(mx.max_x, 0, kMaxLines); }
int Rows(const Matrices& mx) { return std::clamp<int>(mx.max_y, 0, kMaxLines); }

}  // namespace

void NewMatrix(Matrices& mx, int a, int b, int p1, int p2) {
    for (int r = 1; r <= Rows(mx); ++r) {
        for (int c = 1; c <= Columns(mx); ++c) {
            const int32_t x =
                (int32_t{mx.x[1][c][r]} * p2 + (int32_t{mx.x[2][c][r]} - kPictureWidth) * p1) / 256;
            const int32_t y = (int32_t{mx.y[1][c][r]} * p2 + int32_t{mx.y[2][c][r]} * p1) / 256;
            mx.x[0][c][r] = static_cast<int16_t>(a != 0 ? PointX(mx, a, c, r) : x);
            mx.y[0][c][r] = static_cast<int16_t>(b != 0 ? mx.y[b][c][r] : y);
        }
    }
}

int FindX(const Matrices& mx, int Matrix, int xx, int y) {
    bool found = false;
    int64_t result = 0;
    for (int k = 1; k < Rows(mx); ++k) {
        const int32_t x1 = PointX(mx, Matrix, xx, k), y1 = PointY(mx, Matrix, xx, k);
        const int32_t x2 = PointX(mx, Matrix, xx, k + 1);
        int32_t y2 = PointY(mx, Matrix, xx, k + 1);
        if (y2 == y1) y2 = y1 + 1;  // a flat segment covers one scanline more
        if (y1 <= y && y <= y2) {
            result = x1 + int64_t{y - y1} * (x2 - x1) / (y2 - y1);
            found = true;  // the lowest containing segment wins
        }
    }
    if (found) return ClampX(result);
    // No segment crosses this scanline (the column leaves the picture border):
    // take the x of the point nearest to the scanline, the first on a tie.
    int best = 1;
    for (int k = 2; k <= Rows(mx); ++k) {
        if (std::abs(PointY(mx, Matrix, xx, k) - y) < std::abs(PointY(mx, Matrix, xx, best) - y)) best = k;
    }
    return ClampX(PointX(mx, Matrix, xx, best));
}

int FindY(const Matrices& mx, int Matrix, int yy, int x) {
    bool found = false;
    int64_t result = 0;
    for (int k = 1; k < Columns(mx); ++k) {
        const int32_t x1 = PointX(mx, Matrix, k, yy), y1 = PointY(mx, Matrix, k, yy);
        const int32_t y2 = PointY(mx, Matrix, k + 1, yy);
        int32_t x2 = PointX(mx, Matrix, k + 1, yy);
        if (x2 == x1) x2 = x1 + 1;
        if (x1 <= x && x <= x2) {
            result = y1 + int64_t{x - x1} * (y2 - y1) / (x2 - x1);
            found = true;  // the rightmost containing segment wins
        }
    }
    if (found) return ClampY(result);
    int best = 1;
    for (int k = 2; k <= Columns(mx); ++k) {
        if (std::abs(PointX(mx, Matrix, k, yy) - x) < std::abs(PointX(mx, Matrix, best, yy) - x)) best = k;
    }
    return ClampY(PointY(mx, Matrix, best, yy));
}

namespace {

// The crossings of one column with every scanline (or of one row with every
// pixel column), exactly as FindX (FindY) gives them one by one: segments
// in matrix order, each overwriting what an earlier one gave, so the last
// containing segment wins. The ends come from the end points. The crossing
// of scanline (pixel column) a goes to out[a * stride].
enum class Line { Column, Row };

template <Line kLine>
void LineCrossings(const Matrices& mx, int Matrix, int line, uint16_t* out, int stride) {
    constexpr bool kColumn = kLine == Line::Column;
    constexpr int kLast = kColumn ? kPictureHeight - 1 : kPictureWidth - 1;
    constexpr int32_t kMax = kColumn ? kPictureWidth - 1 : kPictureHeight - 1;  // the largest value
    const int count = kColumn ? mx.max_y : mx.max_x;
    auto along = [&](int k) { return kColumn ? PointY(mx, Matrix, line, k) : PointX(mx, Matrix, k, line); };
    auto across = [&](int k) { return kColumn ? PointX(mx, Matrix, line, k) : PointY(mx, Matrix, k, line); };
    auto put = [&](int a, int64_t v) {
        out[a * stride] = static_cast<uint16_t>(kColumn ? ClampX(v) : ClampY(v));
    };
    // Segments in matrix order that each begin at or before the end of those
    // before them cover the line without a gap; otherwise every value is
    // checked (a folded line).
    int reach = 0;
    bool gap = false;
    for (int k = 1; k < count; ++k) {
        const int32_t a1 = along(k), b1 = across(k), b2 = across(k + 1);
        int32_t a2 = along(k + 1);
        if (a2 == a1) a2 = a1 + 1;
        const int32_t lo = std::max(a1, int32_t{1}), hi = std::min(a2, int32_t{kLast - 1});
        if (lo > hi) continue;
        if (lo > reach + 1) gap = true;
        reach = std::max<int>(reach, hi);
        // b1 + (a - a1) * (b2 - b1) / (a2 - a1), truncated toward zero: the
        // quotient of (a - a1) * |b2 - b1| is found by adding, as long as the
        // products stay in the exact range of the reciprocal.
        const int32_t d = a2 - a1;
        const int64_t rise = std::abs(int64_t{b2} - b1);
        const int32_t sign = b2 < b1 ? -1 : 1;
        if ((hi - a1) * rise < divide::kExactBelow && std::min(b1, b2) >= 0 && std::max(b1, b2) <= kMax) {
            // Every value lies between b1 and b2, inside the picture.
            const uint64_t m = divide::Reciprocal(static_cast<uint32_t>(d));
            const uint64_t step = static_cast<uint64_t>(rise) * m;
            uint64_t product = static_cast<uint64_t>((lo - a1) * rise) * m;
            uint16_t* to = out + lo * stride;
            for (int32_t a = lo; a <= hi; ++a, product += step, to += stride) {
                const int32_t quotient = static_cast<int32_t>(product >> divide::kShift);
                *to = static_cast<uint16_t>(b1 + sign * quotient);
            }
        } else {
            for (int32_t a = lo; a <= hi; ++a) put(a, b1 + int64_t{a - a1} * (b2 - b1) / d);
        }
    }
    if (gap || reach < kLast - 1) {
        // Where no segment crosses, FindX or FindY says what stands there.
        for (int a = 1; a < kLast; ++a)
            put(a, kColumn ? FindX(mx, Matrix, line, a) : FindY(mx, Matrix, line, a));
    }
    put(0, across(1));
    put(kLast, across(count));
}

}  // namespace

size_t CreateMatrices(const Matrices& mx, int Matrix, TableParts include, RunView& view, uint16_t* table) {
    const int max_x = mx.max_x, max_y = mx.max_y;
    if (max_x < 2 || max_x > kMaxLines || max_y < 2 || max_y > kMaxLines) return 0;  // no table fits
    // The table in file order: scanline by scanline the column crossings,
    // then pixel column by pixel column the row crossings.
    uint16_t* part = table;
    const bool dots = view.draws_dots();
    if (include != TableParts::RowsOnly) {
        for (int c = 1; c <= max_x; ++c) LineCrossings<Line::Column>(mx, Matrix, c, part + c - 1, max_x);
        if (dots) {
            for (int i = 0; i < kPictureHeight * max_x; ++i) view.dot(part[i], i / max_x);
        }
        part += kPictureHeight * max_x;
    }
    if (include != TableParts::ColumnsOnly) {
        for (int r = 1; r <= max_y; ++r) LineCrossings<Line::Row>(mx, Matrix, r, part + r - 1, max_y);
        if (dots) {
            for (int i = 0; i < kPictureWidth * max_y; ++i) view.dot(i / max_y, part[i]);
        }
        part += kPictureWidth * max_y;
    }
    return static_cast<size_t>(part - table);
}

bool MatrixWrite(std::FILE* stream, uint16_t* values, size_t count) {
    SwapLe16(values, count);  // the files are little-endian
    const bool ok = std::fwrite(values, 2, count, stream) == count;
    SwapLe16(values, count);
    return ok;
}

namespace {

// The stream for a table of `bytes` bytes. A table of that size left by the
// frame before is overwritten where it lies: deleting and creating four
// files a frame costs more than writing them, and truncating a file and
// writing it again makes some file systems flush it to disk at once.
pc::FilePtr OpenTable(const std::string& name, long bytes) {
    pc::FilePtr f = pc::dos_fopen(name, "r+b");
    if (f) {
        // The table goes out in one write: the stream needs no buffer of its own.
        std::setvbuf(f.get(), nullptr, _IONBF, 0);
        if (std::fseek(f.get(), 0, SEEK_END) == 0 && std::ftell(f.get()) == bytes &&
            std::fseek(f.get(), 0, SEEK_SET) == 0) {
            return f;
        }
        f.reset();
        pc::dos_delete(name);
    }
    f = pc::dos_fopen(name, "wb");
    if (f) std::setvbuf(f.get(), nullptr, _IONBF, 0);
    return f;
}

}  // namespace

Result WriteTable(const std::string& name, const Matrices& mx, int Matrix, TableParts include,
                  RunView& view) {
    const long bytes = (include != TableParts::RowsOnly ? ColumnCrossingBytes(mx.max_x) : 0) +
                       (include != TableParts::ColumnsOnly ? RowCrossingBytes(mx.max_y) : 0);
    errno = 0;
    pc::FilePtr stream = OpenTable(name, bytes);
    int error = stream ? 0 : errno;
    std::array<uint16_t, kMaxTableValues> table;
    const size_t count =
        CreateMatrices(mx, Matrix, include, view, table.data());  // the dots are drawn either way
    const bool opened = static_cast<bool>(stream);
    bool ok = opened;
    if (opened) {
        errno = 0;
        ok = MatrixWrite(stream.get(), table.data(), count);
        ok = pc::dos_fclose_checked(stream) && ok;
        error = errno;
    }
    if (!ok) {
        // A short table would distort the picture; without one the warp of
        // that picture is skipped.
        pc::dos_delete(name);
        return Result::Fail(opened ? Failure::WriteFailed : Failure::CannotCreate,
                            "Unable to write " + name.substr(name.find_last_of('/') + 1), Access::Write,
                            "the warp tables", pc::dos_error_text(error != 0 ? error : EIO));
    }
    return Result::Ok();
}

namespace {

void MakeTable(const Matrices& mx, int Matrix, TableParts include, RunView& view,
               std::vector<uint16_t>& table) {
    const bool fits = mx.max_x >= 2 && mx.max_x <= kMaxLines && mx.max_y >= 2 && mx.max_y <= kMaxLines;
    table.resize(!fits ? 0
                       : (include != TableParts::RowsOnly ? size_t{kPictureHeight} * mx.max_x : 0) +
                             (include != TableParts::ColumnsOnly ? size_t{kPictureWidth} * mx.max_y : 0));
    if (fits) CreateMatrices(mx, Matrix, include, view, table.data());
}

}  // namespace

void PictureTables(const Matrices& mx, WarpTables& tables, RunView& view) {
    view.restore();
    MakeTable(mx, 1, TableParts::Both, view, tables.mtx[1]);
    view.restore();
    MakeTable(mx, 2, TableParts::Both, view, tables.mtx[2]);
}

void WarpMatrix(Matrices& mx, int p1, WarpTables& tables, RunView& view) {
    const int p2 = 256 - p1;
    view.restore();
    NewMatrix(mx, 0, 1, p1, p2);
    MakeTable(mx, 0, TableParts::ColumnsOnly, view, tables.mtx[3]);
    view.restore();
    NewMatrix(mx, 1, 0, p1, p2);
    MakeTable(mx, 0, TableParts::RowsOnly, view, tables.mtx[4]);
    view.restore();
    NewMatrix(mx, 0, 2, p1, p2);
    MakeTable(mx, 0, TableParts::ColumnsOnly, view, tables.mtx[5]);
    view.restore();
    NewMatrix(mx, 2, 0, p1, p2);
    MakeTable(mx, 0, TableParts::RowsOnly, view, tables.mtx[6]);
}

}  // namespace morph

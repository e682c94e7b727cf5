#include "morph/warptables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/zentx.h"
#include "morph/divide.h"
#include "morph/runview.h"

pc::FilePtr MatrixStream;
int TableFailures = 0;

namespace {

// Point (c, r) of matrix m in picture coordinates.
int PointX(int m, int c, int r) { return Matrix_X[m][c][r] - (m == 2 ? 320 : 0); }
int PointY(int m, int c, int r) { return Matrix_Y[m][c][r]; }

// A column or row of a loaded matrix that leaves the picture border may leave
// a scanline uncrossed or point outside the picture; the tables always hold
// values inside it.
int ClampX(int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, 0, 319)); }
int ClampY(int64_t y) { return static_cast<int>(std::clamp<int64_t>(y, 0, 199)); }

// Columns or rows in use, never beyond the arrays.
int Columns() { return std::clamp<int>(Max_X, 0, 32); }
int Rows() { return std::clamp<int>(Max_Y, 0, 32); }

}  // namespace

void NewMatrix(int a, int b, int p1, int p2) {
    for (int r = 1; r <= Rows(); ++r) {
        for (int c = 1; c <= Columns(); ++c) {
            const int32_t x =
                (int32_t{Matrix_X[1][c][r]} * p2 + (int32_t{Matrix_X[2][c][r]} - 320) * p1) / 256;
            const int32_t y = (int32_t{Matrix_Y[1][c][r]} * p2 + int32_t{Matrix_Y[2][c][r]} * p1) / 256;
            Matrix_X[0][c][r] = static_cast<int16_t>(a != 0 ? PointX(a, c, r) : x);
            Matrix_Y[0][c][r] = static_cast<int16_t>(b != 0 ? Matrix_Y[b][c][r] : y);
        }
    }
}

int FindX(int Matrix, int xx, int y) {
    bool found = false;
    int64_t result = 0;
    for (int k = 1; k < Rows(); ++k) {
        const int32_t x1 = PointX(Matrix, xx, k), y1 = PointY(Matrix, xx, k);
        const int32_t x2 = PointX(Matrix, xx, k + 1);
        int32_t y2 = PointY(Matrix, xx, k + 1);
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
    for (int k = 2; k <= Rows(); ++k) {
        if (std::abs(PointY(Matrix, xx, k) - y) < std::abs(PointY(Matrix, xx, best) - y)) best = k;
    }
    return ClampX(PointX(Matrix, xx, best));
}

int FindY(int Matrix, int yy, int x) {
    bool found = false;
    int64_t result = 0;
    for (int k = 1; k < Columns(); ++k) {
        const int32_t x1 = PointX(Matrix, k, yy), y1 = PointY(Matrix, k, yy);
        const int32_t y2 = PointY(Matrix, k + 1, yy);
        int32_t x2 = PointX(Matrix, k + 1, yy);
        if (x2 == x1) x2 = x1 + 1;
        if (x1 <= x && x <= x2) {
            result = y1 + int64_t{x - x1} * (y2 - y1) / (x2 - x1);
            found = true;  // the rightmost containing segment wins
        }
    }
    if (found) return ClampY(result);
    int best = 1;
    for (int k = 2; k <= Columns(); ++k) {
        if (std::abs(PointX(Matrix, k, yy) - x) < std::abs(PointX(Matrix, best, yy) - x)) best = k;
    }
    return ClampY(PointY(Matrix, best, yy));
}

namespace {

// The crossings of one column with every scanline (or of one row with every
// pixel column), exactly as FindX (FindY) gives them one by one: segments
// in matrix order, each overwriting what an earlier one gave, so the last
// containing segment wins. The ends come from the end points. The crossing
// of scanline (pixel column) a goes to out[a * stride].
template <bool kColumn>
void LineCrossings(int Matrix, int line, uint16_t* out, int stride) {
    constexpr int kLast = kColumn ? 199 : 319;
    constexpr int32_t kMax = kColumn ? 319 : 199;  // the largest value
    const int count = kColumn ? Max_Y : Max_X;
    auto along = [&](int k) { return kColumn ? PointY(Matrix, line, k) : PointX(Matrix, k, line); };
    auto across = [&](int k) { return kColumn ? PointX(Matrix, line, k) : PointY(Matrix, k, line); };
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
        if ((hi - a1) * rise < morph_divide::kExactBelow && std::min(b1, b2) >= 0 &&
            std::max(b1, b2) <= kMax) {
            // Every value lies between b1 and b2, inside the picture.
            const uint64_t m = morph_divide::Reciprocal(static_cast<uint32_t>(d));
            const uint64_t step = static_cast<uint64_t>(rise) * m;
            uint64_t product = static_cast<uint64_t>((lo - a1) * rise) * m;
            uint16_t* to = out + lo * stride;
            for (int32_t a = lo; a <= hi; ++a, product += step, to += stride) {
                const int32_t quotient = static_cast<int32_t>(product >> morph_divide::kShift);
                *to = static_cast<uint16_t>(b1 + sign * quotient);
            }
        } else {
            for (int32_t a = lo; a <= hi; ++a) put(a, b1 + int64_t{a - a1} * (b2 - b1) / d);
        }
    }
    if (gap || reach < kLast - 1) {
        // Where no segment crosses, FindX or FindY says what stands there.
        for (int a = 1; a < kLast; ++a) put(a, kColumn ? FindX(Matrix, line, a) : FindY(Matrix, line, a));
    }
    put(0, across(1));
    put(kLast, across(count));
}

}  // namespace

void CreateMatrices(int Matrix, int include) {
    if (Max_X < 2 || Max_X > 32 || Max_Y < 2 || Max_Y > 32) return;  // no table fits: it stays empty
    // The table in file order: scanline by scanline the column crossings,
    // then pixel column by pixel column the row crossings.
    std::array<uint16_t, (200 + 320) * 32> table;
    uint16_t* part = table.data();
    const bool dots = View->draws_dots();
    if (include != 1) {
        for (int c = 1; c <= Max_X; ++c) LineCrossings<true>(Matrix, c, part + c - 1, Max_X);
        if (dots) {
            for (int i = 0; i < 200 * Max_X; ++i) View->dot(part[i], i / Max_X);
        }
        part += 200 * Max_X;
    }
    if (include != 2) {
        for (int r = 1; r <= Max_Y; ++r) LineCrossings<false>(Matrix, r, part + r - 1, Max_Y);
        if (dots) {
            for (int i = 0; i < 320 * Max_Y; ++i) View->dot(i / Max_Y, part[i]);
        }
        part += 320 * Max_Y;
    }
    MatrixWrite(table.data(), static_cast<size_t>(part - table.data()));
}

void MatrixWrite(const uint16_t* values, size_t count) {
    if (!MatrixStream) return;
    if constexpr (std::endian::native == std::endian::big) {
        std::vector<uint16_t> swapped(values, values + count);
        for (uint16_t& v : swapped) v = static_cast<uint16_t>((v >> 8) | (v << 8));
        std::fwrite(swapped.data(), 2, count, MatrixStream.get());
    } else {
        std::fwrite(values, 2, count, MatrixStream.get());
    }
}

namespace {

// The stream for a table of `bytes` bytes. A table of that size left by the
// frame before is overwritten where it lies: deleting and creating four
// files a frame costs more than writing them, and truncating a file and
// writing it again makes some file systems flush it to disk at once.
pc::FilePtr OpenTable(const char* name, long bytes) {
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

bool WriteTable(const char* name, int Matrix, int include) {
    const long bytes =
        (include != 1 ? ColumnCrossingBytes(Max_X) : 0) + (include != 2 ? RowCrossingBytes(Max_Y) : 0);
    MatrixStream = OpenTable(name, bytes);
    bool ok = static_cast<bool>(MatrixStream);
    CreateMatrices(Matrix, include);  // the dots are drawn either way
    if (MatrixStream) ok = pc::dos_fclose_checked(MatrixStream);
    MatrixStream.reset();
    if (!ok) {
        // A short table would distort the picture; without one the warp of
        // that picture is skipped.
        pc::dos_delete(name);
        if (TableFailures++ == 0) {
            const std::string text = std::string("Unable to write ") + name;
            View->failure(text.c_str());
        }
    }
    return ok;
}

void WarpMatrix(int p1) {
    const int p2 = 256 - p1;
    // WriteTable replaces the tables of the frame before.
    View->restore();
    NewMatrix(0, 1, p1, p2);
    WriteTable("MTX3.DAT", 0, 2);
    View->restore();
    NewMatrix(1, 0, p1, p2);
    WriteTable("MTX4.DAT", 0, 1);
    View->restore();
    NewMatrix(0, 2, p1, p2);
    WriteTable("MTX5.DAT", 0, 2);
    View->restore();
    NewMatrix(2, 0, p1, p2);
    WriteTable("MTX6.DAT", 0, 1);
}

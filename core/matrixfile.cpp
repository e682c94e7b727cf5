#include "core/matrixfile.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "core/outfile.h"
#include "core/picture.h"
#include "pc/dosfs.h"

namespace {

constexpr int kPairs = 2 * kMaxLines * kMaxLines;

// Reads numbers the way the C library's "%i" does: white space skipped, an
// optional sign, 0x for hexadecimal, a leading 0 for octal.
class NumberReader {
  public:
    explicit NumberReader(std::vector<char> text) : text_(std::move(text)) {}

    bool Next(int16_t& out) {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
        int base = 10;
        if (p < text_.size() && text_[p] == '0') {
            base = 8;
            if (p + 2 < text_.size() && (text_[p + 1] == 'x' || text_[p + 1] == 'X') &&
                std::isxdigit(static_cast<unsigned char>(text_[p + 2]))) {
                base = 16;
                p += 2;
            }
        }
        long long value = 0;
        size_t digits = 0;
        while (p < text_.size()) {
            const int d = Digit(text_[p]);
            if (d < 0 || d >= base) break;
            if (value < (1LL << 40)) value = value * base + d;
            ++p;
            ++digits;
        }
        if (digits == 0) return false;
        pos_ = p;
        if (negative) value = -value;
        // Values that do not fit the 16-bit fields are refused by the checks, not wrapped into range.
        out = value > 32767 ? 32767 : value < -32768 ? -32768 : static_cast<int16_t>(value);
        if (value > 32767 || value < -32768) overflow_ = true;
        return true;
    }
    bool overflow() const { return overflow_; }

  private:
    static int Digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 99;
    }
    std::vector<char> text_;
    size_t pos_ = 0;
    bool overflow_ = false;
};

// Reads as much of the file as holds numbers into `s`; the rest keeps what it held.
void ReadInto(MatrixSet& s, std::vector<char> text, bool& overflow) {
    NumberReader in(std::move(text));
    overflow = false;
    for (int16_t* field :
         {&s.frames.start, &s.frames.end, &s.frames.total, &s.matrices.max_x, &s.matrices.max_y})
        if (!in.Next(*field)) return;
    for (int n = 0; n < kPairs; ++n) {
        const int m = 1 + n / 1024, j = 1 + (n % 1024) / 32, i = 1 + n % 32;
        if (!in.Next(s.matrices.x[m][i][j]) || !in.Next(s.matrices.y[m][i][j])) {
            overflow = in.overflow();
            return;
        }
    }
    overflow = in.overflow();
}

// The checks that keep later drawing and rendering inside their arrays and
// screen areas. Empty when the set can be used.
std::string Refusal(const MatrixSet& s) {
    const Matrices& mx = s.matrices;
    if (mx.max_x < 2 || mx.max_x > kMaxLines || mx.max_y < 2 || mx.max_y > kMaxLines)
        return "Columns or rows not 2 to 32.";
    for (int16_t v : {s.frames.start, s.frames.end, s.frames.total})
        if (v < 1 || v > 255) return "Frame values not 1 to 255.";
    if (s.frames.start > s.frames.end || s.frames.end > s.frames.total) return "Frame values out of order.";
    for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= mx.max_x; ++i)
            for (int j = 1; j <= mx.max_y; ++j) {
                const int x = mx.x[m][i][j] - kPictureWidth * (m - 1), y = mx.y[m][i][j];
                if (x < 0 || x >= kPictureWidth || y < 0 || y >= kPictureHeight)
                    return "A point lies outside its picture.";
            }
    return {};
}

bool ReadWhole(std::FILE* f, std::vector<char>& text) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.insert(text.end(), buffer, buffer + n);
    return !std::ferror(f);
}

}  // namespace

std::string MatrixText(const MatrixSet& set) {
    const Matrices& mx = set.matrices;
    std::string out;
    out.reserve(24000);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%i %i %i %i %i", set.frames.start, set.frames.end, set.frames.total,
                  mx.max_x, mx.max_y);
    out += buffer;
    for (int m = 1; m <= 2; ++m)
        for (int j = 1; j <= kMaxLines; ++j)
            for (int i = 1; i <= kMaxLines; ++i) {
                std::snprintf(buffer, sizeof buffer, " %i %i", mx.x[m][i][j], mx.y[m][i][j]);
                out += buffer;
            }
    return out;
}

int LoadMatrixSet(std::string_view name, MatrixSet& set, std::string& error) {
    pc::FilePtr f = pc::dos_fopen(name, "rb");
    if (!f) {
        error = "Unable to open file.";
        return 1;
    }
    std::vector<char> text;
    if (!ReadWhole(f.get(), text)) {
        error = "Unable to read file.";
        return 1;
    }
    MatrixSet s = set;
    bool overflow = false;
    ReadInto(s, std::move(text), overflow);
    error = overflow ? "A number is too large." : Refusal(s);
    if (!error.empty()) return 2;
    set = s;
    return 0;
}

int SaveMatrixSet(std::string_view name, const MatrixSet& set) {
    const std::string text = MatrixText(set);
    switch (WriteWholeFile(name, text.data(), text.size())) {
        case WriteOutcome::Written:
            return 0;
        case WriteOutcome::CannotCreate:
            return 1;
        case WriteOutcome::WriteFailed:
            return 2;
    }
    return 2;
}

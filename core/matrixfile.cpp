#include "core/matrixfile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/outfile.h"
#include "core/picture.h"
#include "pc/dosfs.h"

using namespace base;

namespace core {

namespace {

constexpr int kPairs = 2 * kMaxLines * kMaxLines;
// A matrix file holds 4101 numbers of at most six characters and their
// spaces: well under this. Anything longer is not one.
constexpr size_t kMatrixFileLimit = 64 * 1024;

// A word as the user may read it in a message: short, printable.
std::string Shown(std::string_view word) {
    std::string out;
    for (char c : word.substr(0, 12)) out += (c >= 32 && c < 127) ? c : '?';
    if (word.size() > 12) out += "...";
    return out;
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// The words of the file, separated by white space, each a whole number the
// way the C library's "%i" reads one: an optional sign, then 0x and
// hexadecimal digits, a 0 and octal digits, or decimal digits.
class NumberReader {
  public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    enum class Got { Number, End, NotNumber, TooLarge };
    Got Next(int16_t& out) {
        SkipSpace();
        if (pos_ == text_.size()) return Got::End;
        size_t end = pos_;
        while (end < text_.size() && !IsSpace(text_[end])) ++end;
        word_ = text_.substr(pos_, end - pos_);
        pos_ = end;
        std::string_view w = word_;
        bool negative = false;
        if (w.front() == '+' || w.front() == '-') {
            negative = w.front() == '-';
            w.remove_prefix(1);
        }
        int base = 10;
        if (w.size() >= 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
            base = 16;
            w.remove_prefix(2);
        } else if (w.size() >= 2 && w[0] == '0') {
            base = 8;
        }
        if (w.empty()) return Got::NotNumber;
        long long value = 0;
        for (char c : w) {
            const int d = Digit(c);
            if (d >= base) return Got::NotNumber;
            if (value < (1LL << 40)) value = value * base + d;
        }
        if (negative) value = -value;
        if (value > 32767 || value < -32768) return Got::TooLarge;
        out = static_cast<int16_t>(value);
        return Got::Number;
    }
    // Nothing but white space is left.
    bool AtEnd() {
        SkipSpace();
        return pos_ == text_.size();
    }
    std::string_view word() const { return word_; }

  private:
    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }
    std::string_view text_, word_;
    size_t pos_ = 0;
};

// Reads every value of the file into `s`. Empty when the text is a whole
// matrix file; else why it is not.
std::string ReadInto(MatrixSet& s, std::string_view text) {
    // A DOS editor may end a text with Ctrl+Z; nothing after it counts.
    text = text.substr(0, text.find('\x1A'));
    NumberReader in(text);
    std::vector<int16_t*> fields = {&s.frames.start, &s.frames.end, &s.frames.total, &s.matrices.max_x,
                                    &s.matrices.max_y};
    for (int n = 0; n < kPairs; ++n) {
        const int m = 1 + n / 1024, j = 1 + (n % 1024) / 32, i = 1 + n % 32;
        fields.push_back(&s.matrices.x[m][i][j]);
        fields.push_back(&s.matrices.y[m][i][j]);
    }
    for (int16_t* field : fields) {
        switch (in.Next(*field)) {
            case NumberReader::Got::Number:
                break;
            case NumberReader::Got::End:
                return "The file ends before its last value.";
            case NumberReader::Got::NotNumber:
                return "\"" + Shown(in.word()) + "\" is not a number.";
            case NumberReader::Got::TooLarge:
                return "A number is too large.";
        }
    }
    if (!in.AtEnd()) return "The file goes on after its last value.";
    return {};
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

// Reads at most `limit` bytes; false with `too_long` when there is more.
bool ReadWhole(std::FILE* f, std::string& text, size_t limit, bool& too_long) {
    char buffer[4096];
    size_t n;
    too_long = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
        if (text.size() > limit) {
            too_long = true;
            return false;
        }
    }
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

Result LoadMatrixSet(std::string_view name, MatrixSet& set) {
    const std::string file(name);
    const auto fail = [&file](Failure kind, std::string error, std::string reason) {
        return Result::Fail(kind, std::move(error), Access::Read, file, std::move(reason));
    };
    int open_error = 0;
    pc::FilePtr f = pc::dos_open_regular(name, open_error);
    if (!f) return fail(Failure::CannotRead, "Unable to open file.", pc::dos_error_text(open_error));
    std::string text;
    bool too_long = false;
    if (!ReadWhole(f.get(), text, kMatrixFileLimit, too_long)) {
        if (too_long) {
            const std::string error = "The file is too long for a matrix file.";
            return fail(Failure::Refused, error, error);
        }
        return fail(Failure::CannotRead, "Unable to read file.", pc::dos_error_text(EIO));
    }
    MatrixSet s = set;
    std::string error = ReadInto(s, text);
    if (error.empty()) error = Refusal(s);
    if (!error.empty()) return fail(Failure::Refused, error, error);
    set = s;
    return Result::Ok();
}

Result SaveMatrixSet(std::string_view name, const MatrixSet& set) {
    // Put in the place of the old file only when complete: a failed save
    // never costs the old file, and a file the user may not write is left
    // as it is.
    const std::string text = MatrixText(set);
    return WriteWholeFile(name, text.data(), text.size());
}

}  // namespace core

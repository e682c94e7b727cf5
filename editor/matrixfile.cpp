// Matrix files: the frame settings, the counts and every point of both
// matrices as one line of decimal numbers.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/graph.h"
#include "editor/zentx.h"
#include "pc/dosfs.h"
#include "pc/input.h"

namespace {

constexpr int kPairs = 2048;

// Everything a matrix file holds, read into a copy first so that a refused
// file changes nothing.
struct MatrixSet {
    int16_t start, end, total, max_x, max_y;
    int16_t x[3][33][33], y[3][33][33];
};

MatrixSet Current() {
    MatrixSet s{};
    s.start = Start_Frame;
    s.end = End_Frame;
    s.total = Total_Frames;
    s.max_x = Max_X;
    s.max_y = Max_Y;
    std::memcpy(s.x, Matrix_X, sizeof s.x);
    std::memcpy(s.y, Matrix_Y, sizeof s.y);
    return s;
}

void Commit(const MatrixSet& s) {
    Start_Frame = s.start;
    End_Frame = s.end;
    Total_Frames = s.total;
    Max_X = s.max_x;
    Max_Y = s.max_y;
    // Matrix 0 is the renderer's; only the two pictures' matrices come from the file.
    for (int m = 1; m <= 2; ++m) {
        std::memcpy(Matrix_X[m], s.x[m], sizeof Matrix_X[m]);
        std::memcpy(Matrix_Y[m], s.y[m], sizeof Matrix_Y[m]);
    }
}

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
    for (int16_t* field : {&s.start, &s.end, &s.total, &s.max_x, &s.max_y})
        if (!in.Next(*field)) return;
    for (int n = 0; n < kPairs; ++n) {
        const int m = 1 + n / 1024, j = 1 + (n % 1024) / 32, i = 1 + n % 32;
        if (!in.Next(s.x[m][i][j]) || !in.Next(s.y[m][i][j])) {
            overflow = in.overflow();
            return;
        }
    }
    overflow = in.overflow();
}

// The checks that keep later drawing and rendering inside their arrays and
// screen areas. Empty when the set can be used.
std::string Refusal(const MatrixSet& s) {
    if (s.max_x < 2 || s.max_x > 32 || s.max_y < 2 || s.max_y > 32) return "Columns or rows not 2 to 32.";
    for (int16_t v : {s.start, s.end, s.total})
        if (v < 1 || v > 255) return "Frame values not 1 to 255.";
    if (s.start > s.end || s.end > s.total) return "Frame values out of order.";
    for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= s.max_x; ++i)
            for (int j = 1; j <= s.max_y; ++j) {
                const int x = s.x[m][i][j] - 320 * (m - 1), y = s.y[m][i][j];
                if (x < 0 || x > 319 || y < 0 || y > 199) return "A point lies outside its picture.";
            }
    return {};
}

bool ReadWhole(std::FILE* f, std::vector<char>& text) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.insert(text.end(), buffer, buffer + n);
    return !std::ferror(f);
}

void ClearPromptArea() {
    setfillstyle(SOLID_FILL, 14);
    bar(206, 252, 600, 282);
}

// A message in the message area, a key press, and the screen as before.
void Complain(const char* line1, const char* line2) {
    MouseOff();
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(206, 252, line1);
    if (line2) outtextxy(206, 262, line2);
    pc::con_getch();
    ClearPromptArea();
    DrawMatrix();
    MouseOn();
}

bool AskName(const char* prompt, char (&name)[50]) {
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    MouseOff();
    outtextxy(206, 252, prompt);
    MouseOn();
    GetString(name);
    MouseOff();
    ClearPromptArea();
    MouseOn();
    return name[0] != 0;
}

}  // namespace

std::string MatrixText() {
    std::string out;
    out.reserve(24000);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%i %i %i %i %i", Start_Frame, End_Frame, Total_Frames, Max_X,
                  Max_Y);
    out += buffer;
    for (int m = 1; m <= 2; ++m)
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 32; ++i) {
                std::snprintf(buffer, sizeof buffer, " %i %i", Matrix_X[m][i][j], Matrix_Y[m][i][j]);
                out += buffer;
            }
    return out;
}

int WriteMatrixFile(const char* name) {
    std::string host;
    if (!pc::dos_resolve(name, host, true)) return 1;
    // Written beside the target and put in its place only when complete,
    // so a failed save never costs the old file.
    const std::string temp = host + ".zentx-save";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return 1;
    const std::string text = MatrixText();
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), host.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        return 2;
    }
    return 0;
}

int ReadMatrixFile(const char* name, std::string& error) {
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
    MatrixSet s = Current();
    bool overflow = false;
    ReadInto(s, std::move(text), overflow);
    error = overflow ? "A number is too large." : Refusal(s);
    if (!error.empty()) return 2;
    Commit(s);
    return 0;
}

void SaveMatrix() {
    char name[50];
    if (!AskName("Enter name of Matrix to Save:", name)) return;
    const int result = WriteMatrixFile(name);
    if (result == 1) {
        Complain("Unable to open file. Press a key.", nullptr);
        return;
    }
    if (result == 2) {
        Complain("Unable to write file. Press a key.", "The old file is as it was.");
        return;
    }
    Change = 0;
}

void LoadMatrix() {
    char name[50];
    if (!AskName("Enter name of Matrix to Load:", name)) return;
    std::string error;
    const int result = ReadMatrixFile(name, error);
    if (result == 1) {
        Complain("Unable to open file. Press a key.", nullptr);
        return;
    }
    if (result == 2) {
        Complain("Matrix file refused. Press a key.", error.c_str());
        return;
    }
    Change = 0;
    MouseOff();
    setfillstyle(SOLID_FILL, 14);
    bar(141, 271, 189, 284);
    bar(141, 296, 189, 309);
    bar(141, 321, 189, 334);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    char text[8];
    const int16_t values[3] = {Total_Frames, Start_Frame, End_Frame};
    for (int k = 0; k < 3; ++k) {
        std::snprintf(text, sizeof text, "%d", values[k]);
        outtextxy(155, 275 + 25 * k, text);
    }
    MouseOn();
    DrawMatrix();
}

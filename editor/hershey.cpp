#include "editor/hershey.h"

#include <fstream>

namespace editor {

namespace {

constexpr int kPrintable = 126 - 32 + 1;
constexpr int kMaxPairs = 999;  // what a 3-character count can hold

// Walks the text character by character, stepping over line ends, because a
// record may be continued on the next line.
struct Reader {
    std::string_view text;
    size_t pos = 0;

    void SkipLineEnds() {
        while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    }
    bool AtEnd() {
        // Blank lines and trailing spaces after the last record are harmless.
        size_t p = pos;
        while (p < text.size() && (text[p] == '\n' || text[p] == '\r' || text[p] == ' ' || text[p] == '\t'))
            ++p;
        return p >= text.size();
    }
    bool Next(char& c) {
        SkipLineEnds();
        if (pos >= text.size()) return false;
        c = text[pos++];
        return true;
    }
};

// A field of digits padded with spaces; false for anything else or no digits.
bool ParseNumber(Reader& in, int width, int& value) {
    value = 0;
    bool digits = false;
    for (int i = 0; i < width; ++i) {
        char c;
        if (!in.Next(c)) return false;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            digits = true;
        } else if (c != ' ' || digits) {
            return false;  // spaces only before the digits
        }
    }
    return digits;
}

bool Coordinate(char c, int& v) {
    if (c < '!' || c > '~') return false;
    v = c - 'R';
    return true;
}

bool ParseRecord(Reader& in, HersheyGlyph& glyph) {
    int id, pairs;
    if (!ParseNumber(in, 5, id) || !ParseNumber(in, 3, pairs)) return false;
    if (pairs < 1 || pairs > kMaxPairs) return false;
    char a, b;
    if (!in.Next(a) || !in.Next(b) || !Coordinate(a, glyph.left) || !Coordinate(b, glyph.right)) return false;
    std::vector<HersheyPoint> path;
    for (int i = 1; i < pairs; ++i) {
        if (!in.Next(a) || !in.Next(b)) return false;
        if (a == ' ' && b == 'R') {
            if (!path.empty()) glyph.paths.push_back(std::move(path));
            path.clear();
            continue;
        }
        HersheyPoint p;
        if (!Coordinate(a, p.x) || !Coordinate(b, p.y)) return false;
        path.push_back(p);
    }
    if (!path.empty()) glyph.paths.push_back(std::move(path));
    return true;
}

}  // namespace

bool parse_hershey(std::string_view text, HersheyFont& font) {
    font.glyphs.clear();
    Reader in{text};
    std::vector<HersheyGlyph> glyphs;
    while (!in.AtEnd()) {
        HersheyGlyph glyph;
        if (!ParseRecord(in, glyph)) return false;
        glyphs.push_back(std::move(glyph));
    }
    if (glyphs.size() < kPrintable) return false;
    glyphs.resize(kPrintable);  // anything past '~' is of no use to us
    font.glyphs = std::move(glyphs);
    return true;
}

bool load_hershey(const std::string& path, HersheyFont& font) {
    font.glyphs.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // A font of printable ASCII is a few kilobytes; refuse anything absurd.
    constexpr std::streamsize kMaxBytes = 1 << 20;
    std::string text(static_cast<size_t>(kMaxBytes) + 1, '\0');
    file.read(text.data(), kMaxBytes + 1);
    const std::streamsize got = file.gcount();
    if (got > kMaxBytes || file.bad()) return false;
    text.resize(static_cast<size_t>(got));
    return parse_hershey(text, font);
}

}  // namespace editor

// Stroked fonts in the Hershey ".jhf" text format, as Debian's
// hershey-fonts-data ships them. A record is a 5-character id, a 3-character
// count of coordinate pairs, then the pairs as characters offset from 'R';
// the first pair holds the left and right bearing, " R" lifts the pen.
// Records may wrap over several lines. The n-th record is character 32 + n.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace editor {

struct HersheyPoint {
    int x, y;  // font units; y grows downwards, capitals span -12..9
};

struct HersheyGlyph {
    int left = 0, right = 0;                       // bearings: advance is right - left
    std::vector<std::vector<HersheyPoint>> paths;  // each a pen-down polyline
};

struct HersheyFont {
    std::vector<HersheyGlyph> glyphs;  // glyphs[c - 32]
};

// Parses a whole .jhf text. Returns false (and leaves `font` empty) when a
// record is damaged or the printable characters 32..126 are not all there.
bool parse_hershey(std::string_view text, HersheyFont& font);

// Reads and parses a .jhf file; false when it is missing, unreadable or damaged.
bool load_hershey(const std::string& path, HersheyFont& font);

}  // namespace editor

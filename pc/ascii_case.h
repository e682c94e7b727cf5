// Capitals as DOS makes them for names and texts: only a..z change, whatever
// the host's locale; every other byte (code page 437's accented letters
// among them) stays as it is.
#pragma once
#include <cstddef>
#include <string_view>

namespace pc {

constexpr int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr char ascii_upper(char c) { return static_cast<char>(ascii_upper(static_cast<int>(c))); }

constexpr int ascii_lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr char ascii_lower(char c) { return static_cast<char>(ascii_lower(static_cast<int>(c))); }

// Equal but for the case of a..z: option values and name endings, which a
// user may type in either case.
constexpr bool equals_no_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}
constexpr bool ends_with_no_case(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && equals_no_case(text.substr(text.size() - end.size()), end);
}

// In place; only the bytes that change are written, so a text that is
// already in capitals may sit in read-only memory.
inline void ascii_upper_in_place(char* text) {
    for (char* p = text; *p; ++p)
        if (const char up = ascii_upper(*p); up != *p) *p = up;
}

}  // namespace pc

// Capitals as DOS makes them for names and texts: only a..z change, whatever
// the host's locale; every other byte (code page 437's accented letters
// among them) stays as it is.
#pragma once

namespace pc {

constexpr int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr char ascii_upper(char c) { return static_cast<char>(ascii_upper(static_cast<int>(c))); }

// In place; only the bytes that change are written, so a text that is
// already in capitals may sit in read-only memory.
inline void ascii_upper_in_place(char* text) {
    for (char* p = text; *p; ++p)
        if (const char up = ascii_upper(*p); up != *p) *p = up;
}

}  // namespace pc

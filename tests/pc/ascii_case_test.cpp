// Capitals for DOS names and texts: a..z and nothing else.
#include "pc/ascii_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(AsciiCase, OnlyTheSmallLettersOfAsciiChange) {
    // Every byte: code page 437 gives the bytes above 127 characters of
    // their own, which no folding may move.
    for (int c = 0; c < 256; ++c) {
        const int expected = c >= 'a' && c <= 'z' ? c - 32 : c;
        EXPECT_EQ(pc::ascii_upper(c), expected) << c;
        EXPECT_EQ(static_cast<unsigned char>(pc::ascii_upper(static_cast<char>(c))), expected) << c;
    }
    EXPECT_EQ(pc::ascii_upper(-1), -1);  // EOF passes through
}

TEST(AsciiCase, TextsAreTurnedInPlace) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"morph.fli", "MORPH.FLI"},
        {"C:\\Zentix\\a_b-1.gif", "C:\\ZENTIX\\A_B-1.GIF"},
        {"@[`{~", "@[`{~"},          // the neighbours of the letters stay
        {"\x81\xE9z", "\x81\xE9Z"},  // bytes above 127 stay
        {"ALREADY CAPITALS", "ALREADY CAPITALS"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        pc::ascii_upper_in_place(text.data());
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(AsciiCase, ComparisonsIgnoreOnlyTheCaseOfAsciiLetters) {
    struct Case {
        std::string_view a, b;
        bool equal, ends;  // a equals b; a ends with b
    };
    const Case cases[] = {
        {"tga", "TGA", true, true},
        {"Morph", "morph", true, true},
        {"photo.JPEG", ".jpeg", false, true},
        {"photo.jpe", ".jpeg", false, false},
        {"", "", true, true},
        {"png", ".png", false, false},     // shorter than the ending
        {"a\xE9", "A\xC9", false, false},  // only a..z fold: not the accented letters
        {"[", "{", false, false},          // nor the neighbours of the letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::equals_no_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(pc::ends_with_no_case(c.a, c.b), c.ends) << c.a << " / " << c.b;
    }
    for (int c = 0; c < 256; ++c) {
        const int expected = c >= 'A' && c <= 'Z' ? c + 32 : c;
        EXPECT_EQ(pc::ascii_lower(c), expected) << c;
    }
}

}  // namespace

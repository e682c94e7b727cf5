// The names Ctrl+F12 gives its screenshots.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/display.h"

namespace {

// Each case builds a set of taken names and checks the name screenshot_name picks, and that it
// asked about that name.
TEST(Screenshot, NameIsTheLowerCaseTitleAndTheFirstFreeNumber) {
    struct Case {
        const char* what;
        const char* title;
        int taken_up_to;  // names numbered 1 to this are taken
        std::set<std::string> also_taken;
        const char* name;
    };
    const Case cases[] = {
        {"nothing taken", "ZENTX", 0, {}, "zentx001.png"},
        {"taken numbers skipped", "ZENTX", 2, {}, "zentx003.png"},
        {"a gap is filled first", "ZENTX", 0, {"zentx002.png"}, "zentx001.png"},
        {"a gap after taken ones", "ZENTX", 1, {"zentx003.png"}, "zentx002.png"},
        {"mixed case folded", "MiXeD Title", 0, {}, "mixed title001.png"},
        {"another title's names do not count", "ZENTX", 0, {"other001.png"}, "zentx001.png"},
        {"no title", "", 0, {}, "screen001.png"},
        {"the last number", "ZENTX", 998, {}, "zentx999.png"},
        {"every number taken", "ZENTX", 999, {}, ""},
    };
    for (const Case& c : cases) {
        std::set<std::string> taken = c.also_taken;
        // Only names under "zentx" or "screen" are built, so taken_up_to is used only with the
        // ZENTX title or an empty one.
        const std::string base = *c.title ? "zentx" : "screen";
        for (int i = 1; i <= c.taken_up_to; ++i) {
            std::string number = std::to_string(i);
            // Pads to three digits: i = 2 gives "zentx002.png".
            taken.insert(base + std::string(3 - number.size(), '0') + number + ".png");
        }
        std::set<std::string> asked;
        // The callback records each name asked about and answers whether it is taken.
        const std::string name = pc::screenshot_name(c.title, [&](const std::string& n) {
            asked.insert(n);
            return taken.count(n) > 0;
        });
        EXPECT_EQ(name, c.name) << c.what;
        // When all of 001 to 999 are taken the result is empty, and there is no name to check.
        if (!name.empty()) {
            EXPECT_TRUE(asked.count(name)) << c.what << ": a name is checked before it is given";
        }
    }
}

}  // namespace

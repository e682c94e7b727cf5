// The reports with which file problems reach the user: their texts, and
// the box they go to.
#include "player/core/reports.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "boxes.h"
#include "player/core/player_hooks.h"

using namespace player;

namespace {

// Each test starts from a default-built hook table, and a test sets a single slot through `hooks`.
class Reports : public ::testing::Test {
  protected:
    player_test::TestHooks hooks{PlayerHooks{}};
};

// Each report gives two lines followed by a null pointer. A null name becomes an empty line,
// whichever of the two lines the name would fill.
TEST_F(Reports, ReportTextsAsTheBoxShowsThem) {
    struct Case {
        // The report function under test, which takes a name and returns the lines for it.
        ReportLines (*lines)(const char*);
        const char* name;
        std::string first, second;
    };
    const Case cases[] = {
        {cant_find_lines, "demo.fli", "Sorry Motivex can't find:", "demo.fli"},
        {truncated_lines, "C:\\ANIM\\DEMO.FLI", "C:\\ANIM\\DEMO.FLI", "File truncated!"},
        {truncated_lines, nullptr, "", "File truncated!"},
        {mangled_lines, "BIG.FLI", "File mangled:", "BIG.FLI"},
        {cant_find_lines, nullptr, "Sorry Motivex can't find:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        ReportLines r = c.lines(c.name);
        const std::array<char*, 3> list = r.list();
        ASSERT_NE(list[0], nullptr);
        ASSERT_NE(list[1], nullptr);
        EXPECT_EQ(std::string(list[0]), c.first);
        EXPECT_EQ(std::string(list[1]), c.second);
        // The third entry is null, which ends the list for a box that walks until it meets a null
        // line.
        EXPECT_EQ(list[2], nullptr);
    }
}

// The lines a box was given, turned to capitals in place as the box does.
std::vector<std::vector<std::string>> shown;
int capitalising_box(char** lines) {
    std::vector<std::string> got;
    for (; *lines; ++lines) {
        // The char is cast to unsigned char because std::toupper is undefined for negative values
        // other than EOF.
        for (char* p = *lines; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        got.emplace_back(*lines);
    }
    shown.push_back(got);
    return 1;
}

TEST_F(Reports, ReportsGoToTheBoxAndLeaveTheNameAsItWas) {
    shown.clear();
    char name[] = "demo.fli";
    report_cant_find(name);  // no box yet: nothing is shown
    EXPECT_TRUE(shown.empty());

    // Only report_box is set, and the rest of the fixture's default table stays as it was.
    hooks.set(&PlayerHooks::report_box, capitalising_box);
    report_cant_find(name);
    // A null name still reaches the box, with an empty first line.
    report_truncated(nullptr);
    report_mangled(name);
    const std::vector<std::vector<std::string>> expected = {
        {"SORRY MOTIVEX CAN'T FIND:", "DEMO.FLI"},
        {"", "FILE TRUNCATED!"},
        {"FILE MANGLED:", "DEMO.FLI"},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_STREQ(name, "demo.fli");
}

}  // namespace

// The message boxes a test's code asked for, each a list of lines: tests
// put `record_box` in the place of the interface's box (report_box), which
// answers at once.
#pragma once
#include <string>
#include <vector>

namespace player_test {

using Box = std::vector<std::string>;
inline std::vector<Box> boxes;

inline int record_box(char** lines) {
    Box box;
    for (; *lines != nullptr; ++lines) box.emplace_back(*lines);
    boxes.push_back(box);
    return 1;
}

}  // namespace player_test

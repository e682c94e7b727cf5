// The reports with which file problems reach the user, as the interface's
// message box shows them.
#pragma once
#include <array>
#include <string>

namespace player {

// A report as a message box takes it: a list of lines ended by a null
// entry. The box turns its texts to capitals in place, so a report keeps
// texts of its own and the name given to it is left as it was.
struct ReportLines {
    std::string first, second;
    std::array<char*, 3> list() { return {first.data(), second.data(), nullptr}; }
};
// A missing name (null) gives an empty line.
ReportLines cant_find_lines(const char* name);  // "Sorry Motivex can't find:", the name
ReportLines truncated_lines(const char* name);  // the name, "File truncated!"
ReportLines mangled_lines(const char* name);    // "File mangled:", the name

// The reports go to the message box of the installed hooks
// (player_hooks.h); while none is set they are not shown.
void report_cant_find(const char* name);
void report_truncated(const char* name);
void report_mangled(const char* name);
// One line in the box, as "Bad magic! Not a FLI frame." or "got extension 249".
void report_line(const char* text);

}  // namespace player

/*
 * Builds two-line reports about missing, truncated or mangled files and passes them to the message
 * box of the installed hooks. Each report is sent as a list ended by a null entry. When no box is
 * installed, nothing is shown. The texts are copied into strings the report owns, so the box can
 * rewrite them in place without touching the caller's name.
 */
#include "player/core/reports.h"

#include <array>
#include <string>

#include "player/core/player_hooks.h"

namespace player {

namespace {

const char* text_or_empty(const char* text) { return text ? text : ""; }

void show(ReportLines lines) {
    const ReportBox box = player_hooks().report_box;
    if (box == nullptr) return;
    // The list points into the strings held by `lines`, which live until `show` returns, so the
    // box can write into them while it runs.
    std::array<char*, 3> list = lines.list();
    box(list.data());
}

}  // namespace

ReportLines cant_find_lines(const char* name) { return {"Sorry Motivex can't find:", text_or_empty(name)}; }

ReportLines truncated_lines(const char* name) { return {text_or_empty(name), "File truncated!"}; }

ReportLines mangled_lines(const char* name) { return {"File mangled:", text_or_empty(name)}; }

void report_cant_find(const char* name) { show(cant_find_lines(name)); }

void report_truncated(const char* name) { show(truncated_lines(name)); }

void report_mangled(const char* name) { show(mangled_lines(name)); }

void report_line(const char* text) {
    std::string line = text_or_empty(text);
    // The copy gives the box a line it may write into; the caller's text stays as it was.
    std::array<char*, 2> list{line.data(), nullptr};
    if (player_hooks().report_box != nullptr) player_hooks().report_box(list.data());
}

}  // namespace player

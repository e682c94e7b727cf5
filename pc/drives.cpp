#include "pc/drives.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "pc/ascii_case.h"

namespace pc {

DirText current_dir{};
DirText start_dir{};
std::array<uint8_t, 26> drive_list{};
int16_t drive_count = 0;
int16_t current_drive = 0;

namespace {

// The host's current directory as DOS keeps it, without drive and leading
// backslash. False when the host cannot tell it or it is too long to keep.
bool dos_directory(std::string& path) {
    const std::string cwd = dos_getcwd();
    if (cwd.size() < 3) return false;
    path = cwd.substr(3);
    return path.size() < static_cast<size_t>(kDosDirSize);
}

}  // namespace

bool host_drive_answers(int code) { return code >= 1 && dos_drive_exists(code - 1); }

void build_drive_list() { build_drive_list_on(kHostEquipmentWord, host_drive_answers); }

void build_drive_list_on(uint16_t equipment_word, DriveAnswers answers) {
    drive_count = 0;
    if (equipment_word & 1) {
        const int diskettes = ((equipment_word >> 6) & 3) + 1;
        for (int d = 0; d < diskettes; ++d) drive_list[drive_count++] = static_cast<uint8_t>(d);
    }
    for (int code = 3; code <= 26; ++code)
        if (answers(code)) drive_list[drive_count++] = static_cast<uint8_t>(code - 1);
}

int drive_is_valid(int drive) {
    for (int i = 0; i < drive_count; ++i)
        if (drive_list[i] == drive) return 1;
    return 0;
}

int read_current_dir() {
    current_drive = static_cast<int16_t>(dos_getdrive());
    std::string path;
    if (!dos_directory(path)) return 0;
    std::snprintf(current_dir.data(), current_dir.size(), "%c:\\%s", 'A' + current_drive, path.c_str());
    return 1;
}

int current_dir_or_start() {
    if (read_current_dir()) return 1;
    change_dir(start_dir.data());
    return read_current_dir();
}

int select_drive(int drive) {
    // DOS ignores a drive it does not have, and the host's one drive, C:,
    // is always the selected one: there is nothing to change.
    (void)drive;
    return 1;
}

int change_dir(const char* text) {
    if (text == nullptr || text[0] == '\0') return 1;
    std::string_view rest = text;
    int drive = -1;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = ascii_upper(rest[0]) - 'A';
        if (!drive_is_valid(drive)) return 0;
        select_drive(drive);
        rest.remove_prefix(2);
        if (rest.empty()) return 1;
    }
    // DOS keeps at most 63 characters of a current directory and refuses
    // one that is longer; the host's old directory comes back in full.
    const std::string before = dos_getcwd();
    std::string path;
    bool entered = dos_chdir(rest);
    if (entered && !dos_directory(path)) {
        dos_chdir(before);
        entered = false;
    }
    if (!entered) {
        select_drive(current_drive);
        return 0;
    }
    if (drive >= 0) current_drive = static_cast<int16_t>(drive);
    return 1;
}

void reset_drive_state() {
    current_dir.fill('\0');
    start_dir.fill('\0');
    drive_list.fill(0);
    drive_count = 0;
    current_drive = 0;
}

int suffix_is(const char* text, const char* suffix) {
    if (text == nullptr || suffix == nullptr) return 0;
    const size_t n = std::strlen(text), k = std::strlen(suffix);
    if (n < k) return 0;
    for (size_t i = 0; i < k; ++i)
        if (ascii_upper(text[n - k + i]) != ascii_upper(suffix[i])) return 0;
    return 1;
}

namespace {

// Takes entries from the scan until one fits the entry's name.
int take_entry(DirScan& scan, bool found, FindData& data) {
    for (; found; found = dos_findnext(scan.state, data)) {
        if (data.name.empty()) continue;
        if (data.name.size() >= static_cast<size_t>(kFoundNameSize)) continue;
        scan.entry = FoundEntry{};
        scan.entry.attribute = data.attrib;
        scan.entry.size = data.size;
        data.name.copy(scan.entry.name.data(), data.name.size());
        return 1;
    }
    return 0;
}

}  // namespace

int find_first(DirScan& scan, const char* pattern, uint8_t attribute) {
    if (pattern == nullptr) return 0;
    FindData data;
    const bool found = dos_findfirst(pattern, attribute, scan.state, data);
    return take_entry(scan, found, data);
}

int find_next(DirScan& scan) {
    FindData data;
    const bool found = dos_findnext(scan.state, data);
    return take_entry(scan, found, data);
}

}  // namespace pc

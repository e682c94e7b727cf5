// Drive and directory services: the current drive and directory as texts
// of fixed size, the list of drives that answer, changing drive and
// directory, directory scans and the case-blind suffix test. Results are 1
// for success and 0 for failure.
#pragma once
#include <array>
#include <cstdint>

#include "pc/dosfs.h"

namespace pc {

// The current directory in the form "%c:\%s": drive letter, colon,
// backslash, then the path without a leading backslash.
constexpr int kDirTextSize = 72;
// What DOS keeps of a current directory: the path without drive and leading
// backslash, 63 characters and the end mark.
constexpr int kDosDirSize = 64;
using DirText = std::array<char, kDirTextSize>;

extern DirText current_dir;
// The directory the program was started in, of the same form; start-up
// copies `current_dir` into it.
extern DirText start_dir;
extern std::array<uint8_t, 26> drive_list;  // drive numbers, 0 = A
extern int16_t drive_count;
extern int16_t current_drive;

// The BIOS equipment word of the host: bit 0 clear, no diskette drives.
constexpr uint16_t kHostEquipmentWord = 0;
// Whether DOS answers for a drive code (1 = A:), as its allocation
// information does unless AL comes back as FFh.
using DriveAnswers = bool (*)(int code);
bool host_drive_answers(int code);

// The drives of the host: C: only.
void build_drive_list();
// The same on a machine given by its equipment word and the drives that answer.
void build_drive_list_on(uint16_t equipment_word, DriveAnswers answers);
int drive_is_valid(int drive);

int read_current_dir();
int current_dir_or_start();
// A directory whose path would not fit `current_dir` is not entered.
int change_dir(const char* text);
int select_drive(int drive);

// Starts the texts and the drive list again, as before start-up (a program
// may run more than once in one process, as the tests do).
void reset_drive_state();

int suffix_is(const char* text, const char* suffix);

// One entry of a directory scan, as find first and next leave it in the
// disk transfer area: the name is 8.3 at most, 12 characters and the end
// mark.
constexpr int kFoundNameSize = 13;
struct FoundEntry {
    uint8_t attribute = 0;
    uint32_t size = 0;
    std::array<char, kFoundNameSize> name{};
};
struct DirScan {
    FindState state;
    FoundEntry entry;
};
// Entries matching a pattern with the wildcards * and ?; directories only
// when `attribute` has kAttrDirectory. A host name too long for the entry
// is passed over rather than cut, since the cut name could be another
// file's. 1 with an entry in scan.entry, 0 when there is none.
int find_first(DirScan& scan, const char* pattern, uint8_t attribute);
int find_next(DirScan& scan);

}  // namespace pc

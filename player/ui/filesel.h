// The file selector: a dialog over the lower half of the screen with a
// prompt, a scrolling list of the current directory's subdirectories and
// matching files, buttons for the root and parent directories and each
// drive, the File, Dir and Wildcard fields, and OK and Cancel. Names are
// kept as the host spells them and shown in capitals.
#pragma once
#include <array>
#include <cstdint>

#include "player/core/pc_services.h"
#include "player/ui/field.h"

namespace player {

// The File field holds any name the host can give a file (its longest is
// 255 bytes), where DOS held a path of 80.
constexpr int kFileNameCapacity = 255;
constexpr int kDirFieldCapacity = 69;
constexpr int kWildcardCapacity = 11;
// The directory, a backslash and the longest name: a result always fits.
constexpr int kChosenPathSize = kDirTextSize + 1 + kFileNameCapacity + 1;

extern std::array<char, kFileNameCapacity + 1> file_name;
extern std::array<char, kWildcardCapacity + 1> wildcard;
extern std::array<char, kChosenPathSize> chosen_path;
// The previous values of the File, Dir and Wildcard fields; the directory's
// starts as "r:".
extern std::array<char, kFileNameCapacity + 1> file_name_previous;
extern std::array<char, kDirFieldCapacity + 1> dir_previous;
extern std::array<char, kWildcardCapacity + 1> wildcard_previous;

// The current listing, sorted; null when empty.
extern NameNode* file_list;
extern const char* wanted_suffix;
extern uint8_t name_confirmed;
// The field a background click or Tab edits: 0 File, 1 Dir, 2 Wildcard.
extern int16_t field_cycle;
// The last file entry clicked and when, for double clicks.
extern uint32_t last_click_time;
extern NameNode* last_click_entry;
// The list's scroll state, kept between uses.
extern ScrollState file_scroll;

// Two clicks on the same file entry less than this many ticks apart choose it.
constexpr int kDoubleClickTicks = 30;
constexpr int kListRows = 10;

// Runs the dialog with `prompt` on its title line for a file with `suffix`
// (".FLI", ".GIF" or ".*"): the full path of the file chosen, the suffix
// added to a name typed without it, or null. The text lives until the next
// call.
char* file_select(const char* prompt, const char* suffix);

// The listing of the current directory: its subdirectories, then the files
// the wildcard matches, sorted.
void build_file_list();
void free_file_list();
// Ascending in the order of the names as shown (capitals), names that differ
// only in case in the host's byte order; so most directories, whose
// backslash sorts after capitals and digits, come after the files. Left
// unsorted without memory for the sort.
void sort_names(NameNode** list);
// chosen_path from current_dir and file_name; the suffix is added to
// file_name unless it is ".*" or already there.
void make_path(const char* suffix);

// Texts, previous values, field cycle, double-click memory, scroll
// position and the dialog's own tree back to their state before the first
// use (the tests run the dialog more than once in one process).
void reset_file_select_state();

}  // namespace player

/*
 * Runs a modal file selector on the lower part of the screen and returns the chosen path.
 * `file_select` links a fixed tree of widgets and points the File, Dir and Wildcard fields at the
 * file-level buffers and their previous values. It then lists the subdirectories and the files
 * matching the wildcard, sorted, and runs the dialog. OK, Enter in the File field or a double
 * click on a file sets `name_confirmed`; Cancel stops the dialog without setting it. Every change
 * of directory goes through `rescan`, which asks the host to change directory before it rebuilds
 * the listing and redraws the field and the list. The list view and its scroll bar share
 * `file_scroll`. `reset_file_select_state`, registered for state resets, returns everything to its
 * starting values.
 */
#include "player/ui/filesel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/ascii_case.h"
#include "pc/dosfs.h"
#include "pc/key_words.h"
#include "player/core/machine.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/ui/font.h"
#include "player/ui/show.h"
#include "player/ui/widget.h"

namespace player {

std::array<char, kFileNameCapacity + 1> file_name{};
std::array<char, kWildcardCapacity + 1> wildcard{};
std::array<char, kChosenPathSize> chosen_path{};
std::array<char, kFileNameCapacity + 1> file_name_previous{};
// Starts with two characters already in place, so swapping the Dir field before any change of
// directory brings them back; the reset writes the same two characters again.
std::array<char, kDirFieldCapacity + 1> dir_previous = {'r', ':'};
std::array<char, kWildcardCapacity + 1> wildcard_previous{};

// The listing is owned here: it is built by `build_file_list` and freed by `free_file_list`.
NameNode* file_list = nullptr;
const char* wanted_suffix = "";
// Set only by `on_ok`, and read after the dialog ends to choose between a path and null.
uint8_t name_confirmed = 0;
// The field (0 File, 1 Dir, 2 Wildcard) that Tab or a press on the background edits next.
int16_t field_cycle = 0;
uint32_t last_click_time = 0;
// The last file entry clicked and the tick of that click, for detecting a double click.
NameNode* last_click_entry = nullptr;
ScrollState file_scroll;

namespace {

// Two buttons on the first row and three rows of four below give 14.
constexpr int kDriveButtons = 14;
// A title line of 320 pixels holds 53 cells.
constexpr int kTitleCells = kScreenWidth / 6;

// Holds the prompt, cut by `snprintf` to one line of cells.
char title_text[kTitleCells + 1] = "";
DrawnText file_label_text{"File:"};
DrawnText dir_label_text{"Dir:"};
DrawnText wildcard_label_text{"Wildcard:"};
DrawnText root_text{"\\"};
DrawnText parent_text{".."};
DrawnText ok_text{"OK"};
DrawnText cancel_text{"Cancel"};
char drive_text[kDriveButtons][3];

const uint8_t scroll_up_bits[] = {0x08, 0x00, 0x1C, 0x00, 0x3E, 0x00, 0x7F, 0x00, 0xFF, 0x80};
const uint8_t scroll_down_bits[] = {0xFF, 0x80, 0x7F, 0x00, 0x3E, 0x00, 0x1C, 0x00, 0x08, 0x00};
const Icon scroll_up_icon = {scroll_up_bits, 9, 5, 4, 2};
const Icon scroll_down_icon = {scroll_down_bits, 9, 5, 4, 2};

// The fields' texts are given to them at each use.
constexpr TextField kFileFieldFirst = {2, 2, 15, kFileNameCapacity};
// The visible cells fit their widgets: 16 cells of 6 pixels plus the 2-pixel offset make 98 of
// Dir's 100 pixels, as 15 make 92 of File's 94 and 11 make 68 of Wildcard's 70.
constexpr TextField kDirFieldFirst = {2, 2, 16, kDirFieldCapacity};
constexpr TextField kWildcardFieldFirst = {2, 2, 11, kWildcardCapacity};
// The working records; `unlink_dialog` copies the constants back into them.
TextField file_field_data = kFileFieldFirst;
TextField dir_field_data = kDirFieldFirst;
TextField wildcard_field_data = kWildcardFieldFirst;

void on_background(Widget* w);
void on_page_down_catcher(Widget* w);
void on_list_click(Widget* w);
void on_file_label(Widget* w);
void on_file_field(Widget* w);
void on_dir_label(Widget* w);
void on_dir_field(Widget* w);
void on_wildcard_label(Widget* w);
void on_wildcard_field(Widget* w);
void on_root_button(Widget* w);
void on_parent_button(Widget* w);
void on_drive_button(Widget* w);
void on_ok(Widget* w);

// x, y, w, h, data, draw, on_click, key: the dialog's table.
Widget make(int x, int y, int w, int h, void* data, WidgetProc draw, WidgetProc click, uint16_t key) {
    Widget v;
    v.x = static_cast<int16_t>(x);
    v.y = static_cast<int16_t>(y);
    v.w = static_cast<int16_t>(w);
    v.h = static_cast<int16_t>(h);
    v.data = data;
    v.draw = draw;
    v.on_click = click;
    v.key = key;
    return v;
}

// Key 9 brings Tab to the background procedure, which edits the field of `field_cycle`.
Widget dialog_root = make(0, 103, 319, 96, nullptr, draw_box, on_background, 9);
Widget title_line = make(0, 103, 319, 9, title_text, draw_title, nullptr, 0);
Widget up_arrow =
    make(3, 115, 14, 12, const_cast<Icon*>(&scroll_up_icon), draw_icon_button, list_step_up, pc::kKeyUp);
Widget scroll_bar = make(3, 129, 14, 54, &file_scroll, scroll_bar_draw, scroll_bar_click, pc::kKeyPageUp);
// Has no size and draws nothing. It gives PageDown to the scroll bar, whose own key is PageUp;
// `scroll_bar_click` pages by `key_code` either way.
Widget page_down_catcher = make(0, 0, 0, 0, nullptr, draw_nothing, on_page_down_catcher, pc::kKeyPageDown);
Widget down_arrow = make(3, 185, 14, 12, const_cast<Icon*>(&scroll_down_icon), draw_icon_button,
                         list_step_down, pc::kKeyDown);
Widget file_list_view = make(20, 115, 74, 82, &file_scroll, list_draw, on_list_click, 0);
Widget file_label = make(185, 128, 34, 12, file_label_text.text, draw_label, on_file_label, 0);
Widget file_field = make(219, 128, 94, 12, &file_field_data, text_field_draw, on_file_field, 6);
Widget dir_label = make(185, 144, 28, 12, dir_label_text.text, draw_label, on_dir_label, 0);
Widget dir_field = make(213, 144, 100, 12, &dir_field_data, text_field_draw, on_dir_field, 4);
Widget wildcard_label = make(185, 160, 58, 12, wildcard_label_text.text, draw_label, on_wildcard_label, 0);
Widget wildcard_field =
    make(243, 160, 70, 12, &wildcard_field_data, text_field_draw, on_wildcard_field, 0x17);
Widget root_button = make(105, 130, 16, 12, root_text.text, draw_square_button, on_root_button, '\\');
Widget parent_button = make(125, 130, 16, 12, parent_text.text, draw_square_button, on_parent_button, '.');
Widget drive_buttons[kDriveButtons];
Widget ok_button = make(230, 181, 30, 14, ok_text.text, draw_round_button, on_ok, 13);
// Cancel stops the dialog directly, so `name_confirmed` stays 0 and `file_select` returns null.
Widget cancel_button = make(269, 181, 42, 14, cancel_text.text, draw_round_button, dialog_stop, ' ');

// The children of the root in the order of the table, before the drive buttons.
Widget* const kFirstChildren[] = {&title_line,  &up_arrow,       &scroll_bar,     &page_down_catcher,
                                  &down_arrow,  &file_list_view, &file_label,     &file_field,
                                  &dir_label,   &dir_field,      &wildcard_label, &wildcard_field,
                                  &root_button, &parent_button};

// The children of the root in the order of the table, and the drive
// buttons at (145, 130), (165, 130), then rows of four.
void link_dialog() {
    // The first two buttons sit at y 130 and the others in rows of four from x 105; for example, i
    // 5 gives (165, 146) and i 13 gives (165, 178). The values set here are replaced by
    // `prepare_drive_buttons`.
    for (int i = 0; i < kDriveButtons; ++i) {
        const int x = i < 2 ? 145 + 20 * i : 105 + 20 * ((i - 2) % 4);
        const int y = i < 2 ? 130 : 146 + 16 * ((i - 2) / 4);
        drive_buttons[i] = make(x, y, 16, 12, drive_text[i], draw_square_button, on_drive_button, 0);
        drive_buttons[i].group = &current_drive;
        drive_buttons[i].value = static_cast<int16_t>(i);
    }
    up_arrow.group = down_arrow.group = &file_scroll.knob_y;
    Widget* last = nullptr;
    // Links the children in a chain, clearing each `next` first, so a second call builds the same
    // chain again.
    auto append = [&last](Widget* w) {
        w->next = nullptr;
        if (last)
            last->next = w;
        else
            dialog_root.children = w;
        last = w;
    };
    for (Widget* w : kFirstChildren) append(w);
    for (Widget& w : drive_buttons) append(&w);
    append(&ok_button);
    append(&cancel_button);
}

// Each valid drive on a button in list order; the rest are neither drawn
// nor reachable.
void prepare_drive_buttons() {
    for (int i = 0; i < kDriveButtons; ++i) {
        Widget& b = drive_buttons[i];
        if (i < drive_count) {
            // The button keeps the drive's number as its value; drive 2, for example, gives key
            // 'c' and label "C:".
            const int d = drive_list[static_cast<size_t>(i)];
            b.value = static_cast<int16_t>(d);
            b.key = static_cast<uint16_t>('a' + d);
            drive_text[i][0] = static_cast<char>('A' + d);
            drive_text[i][1] = ':';
            drive_text[i][2] = '\0';
            b.draw = draw_square_button;
            b.on_click = on_drive_button;
        } else {
            b.key = 0;
            b.on_click = nullptr;
            b.on_right_click = nullptr;
            b.draw = nullptr;
        }
    }
}

// "*" and the suffix, or "*.*" for a suffix the field cannot hold.
void wildcard_of_suffix() {
    // A negative result or one that reaches the buffer's size means the pattern did not fit.
    const int n = std::snprintf(wildcard.data(), wildcard.size(), "*%s", wanted_suffix);
    if (n < 0 || n >= static_cast<int>(wildcard.size()))
        std::snprintf(wildcard.data(), wildcard.size(), "*.*");
}

void list_view_setup() {
    list_setup(&file_scroll, file_list, &scroll_bar, &file_list_view, kListRows, list_redraw_state);
}

// Rebuilds the listing with the current wildcard without changing directory.
void relist() {
    build_file_list();
    list_view_setup();
    list_redraw(&scroll_bar, &file_list_view);
}

int rescan() {
    // When the host will not change to `current_dir`, the listing and the screen are left as they
    // are and 0 tells the caller to restore the field.
    if (!change_dir(current_dir.data())) return 0;
    build_file_list();
    list_view_setup();
    text_field_reset(&dir_field_data);
    draw_widget(&dir_field);
    list_redraw(&scroll_bar, &file_list_view);
    return 1;
}

bool ends_with_backslash(const char* text) {
    const size_t n = std::strlen(text);
    return n > 0 && text[n - 1] == '\\';
}

// Enters a directory of the listing. One whose path would not fit the Dir
// field is refused, and one the host will not enter leaves the field at its
// previous value, as a typed one does.
void enter_directory(const char* name) {
    // Joins the name to the current directory: "C:\GAMES" and "ART" give "C:\GAMES\ART", while
    // "C:\" gives "C:\ART".
    std::string path = current_dir.data();
    if (!ends_with_backslash(path.c_str())) path += '\\';
    path += name;
    if (path.size() > static_cast<size_t>(kDirFieldCapacity)) return;
    // The old directory goes into the previous value first, so the exchange on failure returns to
    // it.
    std::memcpy(dir_previous.data(), current_dir.data(), std::strlen(current_dir.data()) + 1);
    std::memcpy(current_dir.data(), path.c_str(), path.size() + 1);
    text_field_reset(&dir_field_data);
    if (!rescan()) text_field_exchange(&dir_field);
}

int compare_names(const char* a, const char* b) {
    // Compares with case folded first; `strcmp` then orders names that differ only in case, so
    // "ABC" comes before "abc".
    const auto fold = [](char c) { return static_cast<unsigned char>(pc::ascii_upper(c)); };
    for (size_t i = 0;; ++i) {
        const int fa = fold(a[i]), fb = fold(b[i]);
        if (fa != fb) return fa < fb ? -1 : 1;
        if (fa == 0) break;
    }
    const int raw = std::strcmp(a, b);
    return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

// A node for `prefix` + `name` at the front of the listing; an entry
// without memory is left out.
void add_entry(const char* prefix, const std::string& name) {
    // Each node goes at the front, which reverses the host's order until `sort_names` runs.
    auto* node = static_cast<NameNode*>(player_hooks().heap_allocate(sizeof(NameNode)));
    if (!node) return;
    const size_t n = std::strlen(prefix) + name.size() + 1;
    auto* text = static_cast<char*>(player_hooks().heap_allocate(n));
    if (!text) {
        std::free(node);
        return;
    }
    std::snprintf(text, n, "%s%s", prefix, name.c_str());
    node->name = text;
    node->next = file_list;
    file_list = node;
}

// Host names are taken whole: a name cut to DOS length could be another file's.
void scan(const char* pattern, uint8_t attribute, bool directories) {
    pc::FindState state;
    pc::FindData found;
    for (bool ok = pc::dos_findfirst(pattern, attribute, state, found); ok;
         ok = pc::dos_findnext(state, found)) {
        // Skips "." and "..", because the root and parent buttons do their work, and keeps only
        // directories or only files as asked.
        if (found.name == "." || found.name == "..") continue;
        const bool is_directory = (found.attrib & pc::kAttrDirectory) != 0;
        if (is_directory != directories) continue;
        add_entry(directories ? "\\" : "", found.name);
    }
}

// ---- The procedures of the dialog ----

void on_background(Widget*) {
    Widget* fields[] = {&file_field, &dir_field, &wildcard_field};
    // The double modulo keeps the index in 0..2.
    Widget* f = fields[(field_cycle % 3 + 3) % 3];
    f->on_click(f);
}

void on_page_down_catcher(Widget*) { scroll_bar_click(&scroll_bar); }

void on_ok(Widget*) {
    name_confirmed = 1;
    dialog_stop(nullptr);
}

// An edit the Tab key ended hands on to the next field, which the next Tab
// or background click edits.
EditEnd edit_in_cycle(Widget* w) {
    const EditEnd end = edit_field(w);
    if (end == EditEnd::Tab) field_cycle = static_cast<int16_t>((field_cycle + 1) % 3);
    return end;
}

void on_file_field(Widget* w) {
    // Enter in the File field confirms, as OK does.
    if (edit_in_cycle(w) == EditEnd::Enter) on_ok(&ok_button);
}

void on_dir_field(Widget* w) {
    (void)edit_in_cycle(w);
    // The edit has already written into `current_dir`. A trailing backslash is dropped except on a
    // lone root, so "C:\GAMES\" becomes "C:\GAMES" while "C:\" and "\" stay as they are.
    char* d = current_dir.data();
    const size_t n = std::strlen(d);
    const bool lone_root = n == 1 || (n == 3 && d[1] == ':');
    if (n > 0 && d[n - 1] == '\\' && !lone_root) d[n - 1] = '\0';
    // A directory the host refuses brings back the text from before the edit.
    if (!rescan()) text_field_swap(&dir_label, &dir_field);
}

void on_wildcard_field(Widget* w) {
    (void)edit_in_cycle(w);
    // The edit wrote straight into `wildcard`, so only the listing has to be rebuilt.
    relist();
}

void on_file_label(Widget* w) { text_field_swap(w, &file_field); }

void on_dir_label(Widget* w) {
    text_field_swap(w, &dir_field);
    // A previous directory the host refuses is swapped back, so the field again shows the
    // directory in use.
    if (!rescan()) text_field_swap(w, &dir_field);
}

void on_wildcard_label(Widget* w) {
    show_pressed(w);
    // Toggles between "*.*" and the wanted suffix's pattern.
    if (suffix_is(wildcard.data(), wanted_suffix))
        std::snprintf(wildcard.data(), wildcard.size(), "*.*");
    else
        wildcard_of_suffix();
    text_field_reset(&wildcard_field_data);
    relist();
    draw_widget(w);
    draw_widget(&wildcard_field);
}

void on_list_click(Widget* w) {
    // The tick is read before `list_pick`, which waits for the release, so the double-click
    // interval runs from press to press.
    const uint32_t now = ticks();
    NameNode* entry = list_pick(w);
    if (!entry) return;
    if (entry->name[0] == '\\') {
        enter_directory(entry->name + 1);
        return;
    }
    // A name longer than the File field is not put in it and does not count as a click.
    if (!text_field_set(entry->name, &file_field_data)) return;
    // The difference is taken as a signed value, so the test still works when the tick counter
    // wraps.
    if (entry == last_click_entry && static_cast<int32_t>(now - last_click_time) < kDoubleClickTicks)
        on_ok(&ok_button);
    last_click_entry = entry;
    last_click_time = now;
    draw_widget(&file_field);
}

void on_root_button(Widget* w) {
    show_pressed(w);
    char* d = current_dir.data();
    // Keeps a drive prefix: "C:\GAMES" becomes "C:\", and a path with no drive becomes "\".
    if (d[0] != '\0' && d[1] == ':') {
        d[2] = '\\';
        d[3] = '\0';
    } else {
        std::snprintf(d, current_dir.size(), "\\");
    }
    rescan();
    draw_widget(w);
}

void on_parent_button(Widget* w) {
    show_pressed(w);
    char* d = current_dir.data();
    size_t start = 0;
    // The root's backslash is skipped, so it is never removed: "C:\GAMES\ART" becomes "C:\GAMES",
    // "C:\GAMES" becomes "C:\", and "\" stays.
    if (d[0] != '\0' && d[1] == ':') start = 2;
    if (d[start] == '\\') ++start;
    char* last = std::strrchr(d + start, '\\');
    if (last)
        *last = '\0';
    else
        d[start] = '\0';
    draw_widget(w);
    rescan();
}

void on_drive_button(Widget* w) {
    // After `select_in_group`, `current_drive` is read as the drive to select.
    select_in_group(w);
    select_drive(current_drive);
    current_dir_or_start();
    rescan();
}

// The dialog as before its first use: its tree unlinked, the arrows in no
// group, no drive buttons, the fields without texts and every label spelled
// as it started.
void unlink_dialog() {
    for (Widget* w : kFirstChildren) w->next = nullptr;
    dialog_root.children = nullptr;
    ok_button.next = cancel_button.next = nullptr;
    up_arrow.group = down_arrow.group = nullptr;
    for (Widget& b : drive_buttons) b = Widget{};
    for (auto& text : drive_text) std::fill(std::begin(text), std::end(text), '\0');
    std::fill(std::begin(title_text), std::end(title_text), '\0');
    file_field_data = kFileFieldFirst;
    dir_field_data = kDirFieldFirst;
    wildcard_field_data = kWildcardFieldFirst;
    file_label_text.reset();
    dir_label_text.reset();
    wildcard_label_text.reset();
    root_text.reset();
    parent_text.reset();
    ok_text.reset();
    cancel_text.reset();
}

}  // namespace

void free_file_list() {
    // Frees each name and its node; the list ends empty.
    while (file_list) {
        NameNode* next = file_list->next;
        std::free(file_list->name);
        std::free(file_list);
        file_list = next;
    }
    // A freed node's address may come back for another name.
    last_click_entry = nullptr;
}

void build_file_list() {
    free_file_list();
    // Subdirectories are found with "*.*" whatever the wildcard, so every one of them is listed;
    // only files are filtered by the wildcard.
    scan("*.*", pc::kAttrDirectory, true);
    scan(wildcard.data(), 0, false);
    sort_names(&file_list);
}

void sort_names(NameNode** list) {
    // Sorts through an array of the nodes. When the array cannot be allocated, the list is left in
    // its existing order. Since '\' sorts after capitals and digits, directories follow files
    // whose names start with those.
    int n = 0;
    for (NameNode* p = *list; p; p = p->next) ++n;
    if (n <= 1) return;
    auto* array =
        static_cast<NameNode**>(player_hooks().heap_allocate(sizeof(NameNode*) * static_cast<size_t>(n)));
    if (!array) return;
    int i = 0;
    for (NameNode* p = *list; p; p = p->next) array[i++] = p;
    // Descending by gaps halved down to 1; putting each in turn at the front
    // then leaves the list ascending.
    for (int gap = n / 2; gap > 0; gap /= 2) {
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (int k = 0; k + gap < n; ++k)
                if (compare_names(array[k]->name, array[k + gap]->name) < 0) {
                    std::swap(array[k], array[k + gap]);
                    swapped = true;
                }
        }
    }
    *list = nullptr;
    for (int k = 0; k < n; ++k) {
        array[k]->next = *list;
        *list = array[k];
    }
    std::free(array);
}

void make_path(const char* suffix) {
    const char* dir = current_dir.data();
    const size_t d = std::strlen(dir);
    const bool bare = d == 0 || dir[d - 1] == ':' || dir[d - 1] == '\\';
    // Adds the suffix unless it starts ".*" or the name already has it. Trailing spaces and one
    // dot are removed first, and the suffix is added only if it fits. For example, "WALK." and
    // ".FLI" give "WALK.FLI", which becomes "C:\ANIM\WALK.FLI", or "C:\WALK.FLI" without a doubled
    // backslash.
    if (std::strncmp(suffix, ".*", 2) != 0 && !suffix_is(file_name.data(), suffix)) {
        size_t n = std::strlen(file_name.data());
        while (n > 0 && file_name[n - 1] == ' ') file_name[--n] = '\0';
        if (n > 0 && file_name[n - 1] == '.') file_name[--n] = '\0';
        const size_t s = std::strlen(suffix);
        if (s < file_name.size() - 1 - n) std::memcpy(file_name.data() + n, suffix, s + 1);
    }
    std::snprintf(chosen_path.data(), chosen_path.size(), "%s%s%s", dir, bare ? "" : "\\", file_name.data());
}

char* file_select(const char* prompt, const char* suffix) {
    link_dialog();
    // The fields must be given their texts before the resets below measure them.
    file_field_data.text = file_name.data();
    file_field_data.previous = file_name_previous.data();
    dir_field_data.text = current_dir.data();
    dir_field_data.previous = dir_previous.data();
    wildcard_field_data.text = wildcard.data();
    wildcard_field_data.previous = wildcard_previous.data();

    prepare_drive_buttons();
    current_dir_or_start();
    std::snprintf(title_text, sizeof title_text, "%s", prompt ? prompt : "");
    wanted_suffix = suffix ? suffix : "";
    wildcard_of_suffix();
    text_field_reset(&dir_field_data);
    text_field_reset(&file_field_data);
    text_field_reset(&wildcard_field_data);
    build_file_list();
    list_view_setup();
    name_confirmed = 0;

    run_dialog(&dialog_root, wait_click_or_key, &file_field);

    // The result points into `chosen_path`, which the next call rewrites. The listing is freed
    // whether or not a name was chosen.
    char* result = nullptr;
    if (name_confirmed) {
        make_path(wanted_suffix);
        result = chosen_path.data();
    }
    free_file_list();
    return result;
}

namespace {
[[maybe_unused]] const bool file_select_registered =
    register_state_reset(StateGroup::FileSelect, reset_file_select_state);
}  // namespace

void reset_file_select_state() {
    free_file_list();
    unlink_dialog();
    file_name.fill('\0');
    wildcard.fill('\0');
    chosen_path.fill('\0');
    file_name_previous.fill('\0');
    dir_previous.fill('\0');
    // The previous Dir value gets back the same two starting characters it was given where it is
    // defined.
    dir_previous[0] = 'r';
    dir_previous[1] = ':';
    wildcard_previous.fill('\0');
    wanted_suffix = "";
    name_confirmed = 0;
    field_cycle = 0;
    last_click_time = 0;
    last_click_entry = nullptr;
    file_scroll = ScrollState{};
}

}  // namespace player

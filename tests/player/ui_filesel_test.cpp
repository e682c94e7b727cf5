// The file selector over a scratch directory tree: the dialog's frame
// against hand-drawn pictures, typed names completed with the suffix,
// directories entered and left by the list, the buttons and the Dir field,
// the wildcard, double clicks on the virtual clock, the ways to cancel, Tab
// cycling, the scroll position kept between uses, and host names that DOS
// could not have: long ones, ones differing only in case, unreadable
// directories. Input is scripted on the headless back end.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "pc/dosfs.h"
#include "pc/key_words.h"
#include "player/core/machine.h"
#include "player/core/pc_services.h"
#include "player/ui/filesel.h"
#include "player/ui/font.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "ui_fixture.h"

using namespace player;

namespace ui_test {
namespace {

namespace fs = std::filesystem;

// Where things are on the dialog.
constexpr int kListX = 40;
int row_y(int row) { return 117 + 8 * row + 3; }
constexpr int kFieldsX = 280;
constexpr int kFileY = 134, kDirY = 150, kWildcardY = 166;
constexpr int kOkX = 245, kCancelX = 290, kButtonsY = 188;

void* no_memory(std::size_t) { return nullptr; }

class FileSelect : public Ui {
  protected:
    std::optional<support::ScratchDir> scratch;
    std::string home;  // the scratch directory as DOS names it
    // The listing as it stood at the last poll while the dialog ran, and
    // the screen and scroll position at its first.
    static inline std::vector<std::string> listing;
    static inline std::vector<uint8_t> first_screen;
    static inline int first_top = -1;

    void SetUp() override {
        Ui::SetUp();
        hooks.set(&PlayerHooks::heap_allocate, std::malloc);
        scratch.emplace();
        build_drive_list();
        ASSERT_EQ(read_current_dir(), 1);
        start_dir = current_dir;
        home = current_dir.data();
        listing.clear();
        first_screen.clear();
        first_top = -1;
        hl::on_pump([] {
            if (!active_panel) return;
            listing.clear();
            for (const NameNode* n = file_list; n; n = n->next) listing.emplace_back(n->name);
            if (first_screen.empty()) {
                first_screen.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
                first_top = file_scroll.top;
            }
        });
        // The cursor is drawn while the dialog waits: keep it above the dialog.
        point(160, 100);
        hl::move(300, 40);
        input_poll();
        ASSERT_EQ(pointer_y, 40);
    }
    void TearDown() override {
        hl::on_pump({});
        hooks.set(&PlayerHooks::heap_allocate, std::malloc);
        reset_file_select_state();
        active_panel = nullptr;
        ui_show_count = 0;
        panel_under = nullptr;
        scratch.reset();
        Ui::TearDown();
    }
    void write(const fs::path& p, const std::string& content = "x") {
        support::WriteFile(p, std::vector<uint8_t>(content.begin(), content.end()));
    }
    std::string select(const char* suffix = ".FLI") {
        first_screen.clear();
        const char* r = file_select("Load an animation", suffix);
        return r ? r : "(none)";
    }
    std::string in_home(const std::string& leaf) const { return home + "\\" + leaf; }
    static void click_row(int row) { hl::click(kListX, row_y(row)); }
    static void cancel() { hl::click(kCancelX, kButtonsY); }
};

std::vector<std::string> names(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST_F(FileSelect, TheDialogIsDrawnOverTheLowerHalfWithItsListArrowsAndOneDriveButton) {
    cancel();
    EXPECT_EQ(select(), "(none)");
    ASSERT_FALSE(first_screen.empty());
    std::vector<uint8_t> after(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    std::copy(first_screen.begin(), first_screen.end(), vga_screen.pixels);
    const std::map<char, int> legend = {{'E', ui_edge}, {'F', ui_face}, {'I', ui_ink}};
    // The title line, the up arrow and the list's corner.
    expect_picture(0, 103,
                   {
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  // 103: the title line
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  // 112
                       "EFFFFFFFFFFFFFFFFFFFFFFF",  // 113
                       "EFFFFFFFFFFFFFFFFFFFFFFF",  //
                       "EFFFEEEEEEEEEEEEEFFFEEEE",  // 115: the arrow's and the list's top
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFIFFFFFFEFFEFFF",  // 119: the icon
                       "EFFEFFFFFIIIFFFFFEFFEFFF",  //
                       "EFFEFFFFIIIIIFFFFEFFEFFF",  //
                       "EFFEFFFIIIIIIIFFFEFFEFFF",  //
                       "EFFEFFIIIIIIIIIFFEFFEFFF",  // 123
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFFEEEEEEEEEEEEEFFFEFFF",  // 127: the arrow's bottom
                       "EFFFFFFFFFFFFFFFFFFFEFFF",  //
                       "EFFEEEEEEEEEEEEEEEFFEFFF",  // 129: the bar, without a knob
                   },
                   legend, "the top left of the dialog");
    // The bar's end, the down arrow, the list's bottom and the frame.
    expect_picture(0, 182,
                   {
                       "EFFEEEEEEEEEEEEEEEFFEFFF",  // 182
                       "EFFEEEEEEEEEEEEEEEFFEFFF",  // 183: the bar's last row
                       "EFFFFFFFFFFFFFFFFFFFEFFF",  //
                       "EFFFEEEEEEEEEEEEEFFFEFFF",  // 185: the arrow's top
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFIIIIIIIIIFFEFFEFFF",  // 189: the icon
                       "EFFEFFFIIIIIIIFFFEFFEFFF",  //
                       "EFFEFFFFIIIIIFFFFEFFEFFF",  //
                       "EFFEFFFFFIIIFFFFFEFFEFFF",  //
                       "EFFEFFFFFFIFFFFFFEFFEFFF",  // 193
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFEFFFFFFFFFFFFFEFFEFFF",  //
                       "EFFFEEEEEEEEEEEEEFFFEEEE",  // 197: the arrow's and the list's bottom
                       "EFFFFFFFFFFFFFFFFFFFFFFF",  //
                       "EEEEEEEEEEEEEEEEEEEEEEEE",  // 199: the frame's bottom
                   },
                   legend, "the bottom left of the dialog");
    EXPECT_EQ(at(319, 150), ui_edge) << "the frame's right side";
    EXPECT_EQ(at(146, 130), ui_edge) << "the first drive button, C:";
    EXPECT_EQ(at(166, 130), ui_face) << "no second drive button";
    EXPECT_EQ(at(106, 146), ui_face) << "nor any in the rows below";
    EXPECT_EQ(at(106, 130), ui_edge) << "the root button";
    EXPECT_EQ(at(126, 130), ui_edge) << "the parent button";
    std::copy(after.begin(), after.end(), vga_screen.pixels);
    EXPECT_EQ(at(160, 150), kBack) << "the picture under the dialog put back";
    EXPECT_EQ(changed_pixels(), 0);
}

TEST_F(FileSelect, ATypedNameIsCompletedWithTheSuffixAndKept) {
    struct Case {
        const char* typed;
        const char* suffix;
        const char* leaf;
    };
    const Case cases[] = {
        {"demo", ".FLI", "DEMO.FLI"},   {"demo.", ".FLI", "DEMO.FLI"}, {"demo.fli", ".FLI", "DEMO.FLI"},
        {"demo  ", ".FLI", "DEMO.FLI"}, {"pic", ".GIF", "PIC.GIF"},    {"demo", ".*", "DEMO"},
        {"demo.", ".*", "DEMO."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " for " + c.suffix);
        reset_file_select_state();
        hl::type(c.typed);
        hl::key(pc::kKeyEnter);
        EXPECT_EQ(select(c.suffix), in_home(c.leaf));
        EXPECT_STREQ(file_name.data(), c.leaf) << "the completed name is kept";
    }
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(select(".*"), in_home("DEMO.")) << "and offered again";
    hl::click(kOkX, kButtonsY);
    EXPECT_EQ(select(".*"), in_home("DEMO.")) << "OK by the button";
}

TEST_F(FileSelect, DirectoriesAreEnteredFromTheListAndLeftByTheButtons) {
    write("b.fli");
    fs::create_directories("sub/deeper");
    write("sub/inner.fli");
    click_row(1);
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(listing, names({"inner.fli", "\\deeper"}));
    EXPECT_EQ(std::string(current_dir.data()), in_home("sub"));
    EXPECT_EQ(fs::current_path(), scratch->path() / "sub");
    EXPECT_EQ(std::string(dir_previous.data()), home);

    hl::click(133, 136);  // ..
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(listing, names({"b.fli", "\\sub"}));
    EXPECT_EQ(std::string(current_dir.data()), home);

    click_row(1);
    click_row(0);
    click_row(0);
    EXPECT_EQ(select(), in_home("sub\\inner.fli")) << "a double click chooses";

    hl::click(113, 136);  // the root
    hl::click(133, 136);  // .. at the root changes nothing
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_STREQ(current_dir.data(), "C:\\");
    EXPECT_EQ(fs::current_path(), fs::path("/"));
    EXPECT_NE(std::find(listing.begin(), listing.end(), "\\tmp"), listing.end());
}

TEST_F(FileSelect, TheDirFieldFallsBackOnADirectoryThatCannotBeEntered) {
    fs::create_directories("sub");
    write("sub/inner.fli");
    hl::click(kFieldsX, kDirY);
    hl::key(pc::kKeyEscape);
    hl::type("C:\\NOSUCH");
    hl::key(pc::kKeyEnter);
    hl::wait(100);  // the field swapped back is shown for 2 ticks
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(std::string(current_dir.data()), home);
    EXPECT_STREQ(dir_previous.data(), "C:\\NOSUCH");
    EXPECT_EQ(fs::current_path(), scratch->path());

    reset_file_select_state();
    hl::click(198, kDirY);  // "Dir:" before any edit: the drive R:, which is not there
    hl::wait(100);
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(std::string(current_dir.data()), home);
    EXPECT_STREQ(dir_previous.data(), "r:");

    hl::click(kFieldsX, kDirY);
    hl::key(pc::kKeyEscape);
    hl::type(home + "\\sub\\");
    hl::key(pc::kKeyEnter);
    hl::click(198, kDirY);  // back to where it was
    hl::wait(100);
    hl::click(198, kDirY);  // and to sub again
    hl::wait(100);
    cancel();
    EXPECT_EQ(select(), "(none)");
    std::string typed = home + "\\SUB";
    for (char& ch : typed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(std::string(current_dir.data()), typed) << "typed in capitals, the final backslash taken off";
    EXPECT_EQ(fs::current_path(), scratch->path() / "sub");
    EXPECT_EQ(listing, names({"inner.fli"}));
}

TEST_F(FileSelect, ADriveLetterTypedOutsideTheFieldsSelectsTheDriveAndRereadsItsDirectory) {
    fs::create_directories("sub");
    hl::click(kFieldsX, kDirY);
    hl::key(pc::kKeyEscape);
    hl::type(home + "\\sub");
    hl::key(pc::kKeyEnter);
    hl::type("d");  // no drive D:
    hl::type("c");
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(std::string(current_dir.data()), in_home("sub")) << "as the host spells it, not as typed";
    EXPECT_EQ(current_drive, 2);
}

TEST_F(FileSelect, TheWildcardChoosesTheFilesListedAndItsLabelSwitchesToAllFiles) {
    write("a.fli");
    write("b.gif");
    write("c.txt");
    fs::create_directory("sub");
    hl::click(kFieldsX, kWildcardY);
    hl::key(pc::kKeyEscape);
    hl::type("*.gif");
    hl::key(pc::kKeyEnter);
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(listing, names({"b.gif", "\\sub"}));
    EXPECT_STREQ(wildcard.data(), "*.GIF");

    struct Case {
        int clicks;
        const char* wildcard;
        std::vector<std::string> listing;
    };
    const Case cases[] = {
        {0, "*.FLI", names({"a.fli", "\\sub"})},
        {1, "*.*", names({"a.fli", "b.gif", "c.txt", "\\sub"})},
        {2, "*.FLI", names({"a.fli", "\\sub"})},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.clicks; ++i) hl::click(210, kWildcardY);
        cancel();
        EXPECT_EQ(select(), "(none)");
        EXPECT_STREQ(wildcard.data(), c.wildcard) << c.clicks << " clicks";
        EXPECT_EQ(listing, c.listing) << c.clicks << " clicks";
    }
}

TEST_F(FileSelect, TwoClicksWithinThirtyTicksChooseAndSlowerOnesOnlyFillTheField) {
    write("a.fli");
    write("b.fli");
    click_row(1);
    hl::wait(380);  // 26 ticks
    click_row(1);
    EXPECT_EQ(select(), in_home("b.fli"));

    click_row(0);
    hl::wait(500);  // 35 ticks
    click_row(0);
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_STREQ(file_name.data(), "a.fli");

    click_row(0);
    click_row(1);  // another entry
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_STREQ(file_name.data(), "b.fli");
    EXPECT_STREQ(file_name_previous.data(), "a.fli");
}

TEST_F(FileSelect, CancelByTheButtonBySpaceOrByAClickOutside) {
    const struct {
        const char* how;
        std::vector<uint16_t> keys;
        bool outside;
    } cases[] = {
        {"the Cancel button", {}, false},
        {"space once no field is edited", {pc::kKeyTab, pc::kKeySpace}, false},
        {"a click outside the dialog", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        hl::type("demo");
        for (uint16_t k : c.keys) hl::key(k);
        if (c.keys.empty()) {
            if (c.outside)
                hl::click(160, 50);
            else
                cancel();
        }
        EXPECT_EQ(select(), "(none)");
        EXPECT_EQ(name_confirmed, 0);
        EXPECT_EQ(active_panel, nullptr) << "the dialog is no longer the panel";
    }
}

TEST_F(FileSelect, TabEndsAFieldAndTheNextTabOrBackgroundClickEditsTheNext) {
    write("x.fli");
    hl::key(pc::kKeyTab);  // ends the File field: the cycle names Dir
    hl::key(pc::kKeyTab);  // edits Dir
    hl::key(pc::kKeyTab);  // ends it: the cycle names Wildcard
    hl::click(150, 115);   // the background edits Wildcard
    hl::key(pc::kKeyEscape);
    hl::type("*.gif");
    hl::key(pc::kKeyTab);  // the cycle names File
    hl::key(pc::kKeyTab);
    hl::type("y");
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(select(), in_home("Y.FLI"));
    EXPECT_STREQ(wildcard.data(), "*.GIF");
    EXPECT_EQ(field_cycle, 0);
    EXPECT_STREQ(current_dir.data(), home.c_str());
}

// The dialog opens editing the File field whatever the cycle names; each
// Tab that ends that edit moves the cycle on by one, and it is kept.
TEST_F(FileSelect, EachTabThatEndsAFieldMovesTheFieldCycleOnAndItIsKeptBetweenUses) {
    for (int expected : {1, 2, 0}) {
        hl::key(pc::kKeyTab);
        hl::key(pc::kKeySpace);
        EXPECT_EQ(select(), "(none)");
        EXPECT_EQ(field_cycle, expected);
    }
}

TEST_F(FileSelect, TheListOpensScrolledAsFarAsItWasLastTime) {
    for (int i = 0; i < 25; ++i) write("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".fli");
    hl::key(pc::kKeyTab);
    hl::key(pc::kKeyPageDown);
    hl::key(pc::kKeySpace);
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(file_scroll.top, 10);
    click_row(0);
    click_row(0);
    EXPECT_EQ(select(), in_home("f10.fli"));
    EXPECT_EQ(first_top, 10);

    for (int i = 5; i < 25; ++i)
        fs::remove("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".fli");
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(first_top, 0) << "a listing too short to be scrolled that far";
}

TEST_F(FileSelect, ListingsAreSortedByTheNamesAsShownThenByTheHostsSpelling) {
    write("b.fli");
    write("A.fli");
    write("_x.fli");
    write("demo.fli", "lower");
    write("DEMO.FLI", "upper");
    write("1.fli");
    fs::create_directory("Zeta");
    fs::create_directory("apple");
    cancel();
    EXPECT_EQ(select(), "(none)");
    EXPECT_EQ(listing,
              names({"1.fli", "A.fli", "b.fli", "DEMO.FLI", "demo.fli", "\\apple", "\\Zeta", "_x.fli"}));

    // Names differing only in case are each chosen as themselves.
    for (const auto& [row, name, content] :
         {std::tuple{3, "DEMO.FLI", "upper"}, std::tuple{4, "demo.fli", "lower"}}) {
        click_row(row);
        click_row(row);
        const std::string chosen = select();
        EXPECT_EQ(chosen, in_home(name));
        pc::FilePtr f = pc::dos_fopen(chosen, "rb");
        ASSERT_TRUE(f);
        char got[8] = {};
        EXPECT_EQ(std::fread(got, 1, 5, f.get()), 5u);
        EXPECT_STREQ(got, content);
    }
}

TEST_F(FileSelect, ALongHostNameIsListedAndChosenWhole) {
    const std::string name = "animation_of_a_long_walk_through_the_park.fli";
    write(name);
    click_row(0);
    click_row(0);
    EXPECT_EQ(select(), in_home(name));
    EXPECT_EQ(listing, names({name.c_str()}));
}

// Host names as a row of the list shows them, in the font's codes
// (code page 437: \x82 is e acute, \xA4 n tilde, \xC4 a horizontal line).
TEST(ListedName, HostNamesAreShownInTheFontsCharactersAndLongOnesKeepTheirEnd) {
    struct Case {
        const char* host;
        std::string shown;
    };
    const Case cases[] = {
        {"DEMO.FLI", "DEMO.FLI"},
        {"demo.fli", "DEMO.FLI"},
        {"abcdefgh.fli", "ABCDEFGH.FLI"},
        {"\\games", "\\GAMES"},
        {"my_long_animation.fli", "MY_LO~ON.FLI"},
        {"with space.fli", "WITH ~CE.FLI"},
        {"holiday_2023_part1.fli", "HOLID~T1.FLI"},
        {"holiday_2023_part2.fli", "HOLID~T2.FLI"},
        {"\\a_directory_with_a_long_name", "\\A_DIR~G_NAME"},
        {"caf\xC3\xA9.fli", "CAF\x82.FLI"},
        {"\xC3\xB1"
         "and\xC3\xBA_en_el_campo.fli",
         "\xA4"
         "AND\xA3~PO.FLI"},
        {"\xE2\x94\x80line.gif", "\xC4LINE.GIF"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.fli", "??.FLI"},
        {"euro\xE2\x82\xAC.fli", "EURO?.FLI"},
        {"bad\xFF.fli", "BAD?.FLI"},
        {"cut\xC3", "CUT?"},
        {"overlong\xC0\xAF", "OVERLONG??"},
        {"a\xF0\x9F\x98\x80.gif", "A?.GIF"},
    };
    for (const Case& c : cases) EXPECT_EQ(list_shown_name(c.host), c.shown) << c.host;
}

// What a row shows on the screen is that text in the system font, and the
// entry chosen is the host's own name, opened as it is.
TEST_F(FileSelect, LongAndUtf8NamesShowShortenedAndOpenByTheirExactName) {
    const std::string long_name = "holiday_2023_part2.fli", utf8_name = "caf\xC3\xA9.fli";
    write(long_name, "long");
    write(utf8_name, "utf-8");
    for (const auto& [row, name, content] :
         {std::tuple{0, utf8_name, "utf-8"}, std::tuple{1, long_name, "long"}}) {
        click_row(row);
        click_row(row);
        const std::string chosen = select();
        EXPECT_EQ(chosen, in_home(name));
        int error = 0;
        pc::FilePtr f = pc::dos_open_regular(chosen, error);
        ASSERT_TRUE(f) << chosen;
        char got[8] = {};
        EXPECT_EQ(std::fread(got, 1, sizeof got - 1, f.get()), std::strlen(content));
        EXPECT_STREQ(got, content);
        // The row against the text drawn by itself on a cleared screen.
        const std::vector<uint8_t> shown = first_screen;
        ASSERT_FALSE(shown.empty());
        std::fill_n(vga_screen.pixels, kScreenBytes, ui_face);
        std::string text = list_shown_name(name.c_str());
        draw_text(text.data(), 22, 117 + 8 * row, blit_bits_transparent, ui_ink, ui_face);
        int wrong = 0;
        for (int y = 118 + 8 * row; y < 124 + 8 * row; ++y)
            for (int x = 22; x < 22 + 6 * 12; ++x)
                if (shown[static_cast<size_t>(y * kScreenWidth + x)] != at(x, y)) ++wrong;
        EXPECT_EQ(wrong, 0) << name;
    }
    EXPECT_EQ(listing, names({utf8_name.c_str(), long_name.c_str()}));
}

TEST_F(FileSelect, ADirectoryTooDeepForTheDirFieldOrForDosIsRefusedNotCut) {
    // One whose path would not fit the field, one that fits it but makes a
    // path longer than DOS keeps.
    const size_t dos_kept = kDosDirSize - 1 + 3;
    const std::string too_long(static_cast<size_t>(kDirFieldCapacity) - home.size(), 'a');
    const std::string too_deep(dos_kept - home.size(), 'b');
    ASSERT_LE(home.size() + 1 + too_deep.size(), static_cast<size_t>(kDirFieldCapacity));
    fs::create_directory(too_long);
    fs::create_directory(too_deep);
    write("c.fli");
    for (int row : {1, 2}) {
        click_row(row);
        cancel();
        EXPECT_EQ(select(), "(none)") << row;
        EXPECT_EQ(std::string(current_dir.data()), home) << row;
        EXPECT_EQ(fs::current_path(), scratch->path()) << row;
        EXPECT_EQ(listing, names({"c.fli", ("\\" + too_long).c_str(), ("\\" + too_deep).c_str()})) << row;
    }
}

TEST_F(FileSelect, AnUnreadableDirectoryListsNothingAndOneThatCannotBeEnteredIsLeftAlone) {
    fs::create_directory("locked");  // entered, not read
    fs::create_directory("sealed");  // neither
    write("locked/hidden.fli");
    ASSERT_EQ(chmod(scratch->path().c_str(), 0755), 0);
    ASSERT_EQ(chmod("locked", 0311), 0);
    ASSERT_EQ(chmod("sealed", 0), 0);
    // Root reads every directory; the checks of an ordinary user apply
    // through the file-system user id alone.
    const bool root = geteuid() == 0;
    if (root) setfsuid(65534);
    click_row(1);  // \sealed
    cancel();
    const std::string sealed = select();
    const std::string sealed_dir = current_dir.data();
    click_row(0);  // \locked
    cancel();
    const std::string locked = select();
    const std::string locked_dir = current_dir.data();
    const std::vector<std::string> locked_listing = listing;
    if (root) setfsuid(0);
    chmod((scratch->path() / "locked").c_str(), 0755);
    chmod((scratch->path() / "sealed").c_str(), 0755);
    EXPECT_EQ(sealed, "(none)");
    EXPECT_EQ(sealed_dir, home);
    EXPECT_EQ(locked, "(none)");
    EXPECT_EQ(locked_dir, in_home("locked"));
    EXPECT_EQ(locked_listing, std::vector<std::string>{});
}

TEST_F(FileSelect, WithoutMemoryForTheEntriesTheListIsEmpty) {
    write("a.fli");
    hooks.set(&PlayerHooks::heap_allocate, no_memory);
    hl::type("a");
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(select(), in_home("A.FLI"));
    EXPECT_EQ(listing, std::vector<std::string>{});
}

TEST_F(FileSelect, ClosingTheWindowLeavesFromInsideTheDialog) {
    hl::type("de");
    hl::close_window();
    EXPECT_THROW(file_select("Load", ".FLI"), PlayerExit);
    EXPECT_EQ(ui_show_count, 1) << "left at once, from within the dialog";
    ui_hide();  // the program would have ended here: give back what the dialog held
}

}  // namespace
}  // namespace ui_test

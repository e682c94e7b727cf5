// The menu bar and its pull-downs: the bar and an open pull-down against
// hand-checked pictures, opening by pointing and by first letter, the
// highlight, choosing by a click or a letter, the command table, and the
// counted show and hide of the interface, on scripted input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "encode/gifmake.h"
#include "interactive_fixture.h"

using namespace encode;

namespace interactive_test {
namespace {

// Background value painted over the whole screen before each test; changed_pixels counts every
// pixel not equal to it, so it has to differ from every colour in the legend or a drawn pixel
// would pass as untouched.
constexpr uint8_t kBack = 0xEE;

// An allocator with malloc's signature that fails every request; installed as heap_allocate, it
// makes each buffer the menus save the picture under come back null.
void* no_memory(std::size_t) { return nullptr; }

// Translates the characters of the expected pictures: '.' the untouched background, then ink,
// edge, face and the hot colour of the highlight.
std::map<char, int> legend() {
    return {{'.', kBack}, {'i', ui_ink}, {'e', ui_edge}, {'f', ui_face}, {'h', ui_hot}};
}

// Zero means every pixel the menus drew has been put back as it was.
int changed_pixels() {
    return static_cast<int>(std::count_if(vga_screen.pixels, vga_screen.pixels + kScreenBytes,
                                          [](uint8_t p) { return p != kBack; }));
}

// After the interactive set-up the screen is all kBack, so each test starts from a known picture
// and can prove the menus leave nothing behind.
class Menus : public Interactive {
  protected:
    void SetUp() override {
        Interactive::SetUp();
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
    }
};

// The left end of the bar: its face, the P of PLAYER from column 8 and the
// line along its last row.
const std::vector<std::string> kBarStart = {
    "ffffffffffffff", "ffffffffiiiiff", "ffffffffifffif", "ffffffffiiiiff", "ffffffffifffff",
    "ffffffffifffff", "ffffffffffffff", "eeeeeeeeeeeeee", "..............",
};

TEST_F(Menus, TheBarIsPartOfTheInterfaceAndShowsAndHidesByCount) {
    // No panel, so only the bar is drawn and its rows can be matched alone.
    active_panel = nullptr;
    ui_show();
    expect_picture(0, 0, kBarStart, legend(), "the bar");
    expect_picture(84, 0, {"ffffffffff", "fffffiiiii", "fffffiffff"}, legend(), "the F of FILE at column 89");
    // The line under the bar runs to the last column of row 7, while row 8 stays untouched: the
    // bar is eight rows high.
    EXPECT_EQ(at(319, 7), ui_edge);
    EXPECT_EQ(at(0, 8), kBack);
    // The count goes 1, 2, 1: the inner hide does not take the bar away.
    ui_show();
    ui_hide();
    expect_picture(0, 0, kBarStart, legend(), "still shown after a nested show and hide");
    // The count reaches 0, the point where the saved picture is restored.
    ui_hide();
    EXPECT_EQ(changed_pixels(), 0) << "the picture comes back under the bar";
    // A hide too many takes the count to -1; the following show only brings it back to 0, so
    // nothing is drawn.
    ui_hide();
    ui_show();
    EXPECT_EQ(changed_pixels(), 0) << "a show that matches a hide too many draws nothing";
    EXPECT_EQ(ui_show_count, 0);
}

TEST_F(Menus, ThePanelIsDrawnBeforeTheBarAndPutBackAfterIt) {
    // A panel that reaches under the bar: where they overlap the bar is on
    // top, and hiding brings back the picture, not the panel.
    static Widget panel = {.x = 0, .y = 0, .w = 29, .h = 19, .draw = draw_box};
    // The 29 by 19 box starts at the top-left corner, so its first eight rows lie under the bar.
    active_panel = &panel;
    ui_show();
    // Rows 6 and 7 are the bar's face and line, rows 8 and 9 the box's left edge and face: the bar
    // covers the box's top edge.
    expect_picture(0, 6, {"ffff", "eeee", "efff", "efff"}, legend(), "bar over the panel");
    // The box's far corner is at (29, 19), x plus w and y plus h.
    EXPECT_EQ(at(29, 19), ui_edge);
    ui_hide();
    EXPECT_EQ(changed_pixels(), 0);
}

TEST_F(Menus, PointingOpensAPullDownAndHighlightsTheItemUnderThePointer) {
    active_panel = nullptr;
    std::vector<uint8_t> shot;
    // The menus restore the screen before menu_track returns, so the highlight is caught by
    // copying the screen at the first poll where the second item is lit.
    hl::on_pump([&] {
        if (lit_index == 1 && shot.empty()) shot.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    });
    hl::move(100, 3);
    hl::move(101, 3);  // onto FILE: its pull-down opens, no click needed
    hl::move(130, 20);
    hl::move(131, 20);  // onto "Gif Load..."
    // A key ends the tracking with nothing chosen, hence the 0 below.
    hl::type("x");
    EXPECT_EQ(menu_track(), 0);
    ASSERT_FALSE(shot.empty()) << "the second item was never highlighted";
    expect_picture(
        84, 6,
        {
            "..............", "..eeeeeeeeeeee", "..efffffffffff", "..efffffffffff", "..effiiiiififf",
            "..effifffffiff", "..effiiiiffiff", "..effifffffiff", "..effifffffiii", "..efffffffffff",
            "..ehhhhhhhhhhh", "..ehffffffffff", "..ehffiiiiffii", "..ehfifffffffi", "..ehfifiiifffi",
            "..ehfifffifffi", "..ehffiiifffii", "..ehffffffffff", "..ehhhhhhhhhhh", "..efffffffffff",
            "..efffiiiiffii", "..effifffffiff", "..efffiiiffiff", "..effffffififf", "..effiiiifffii",
            "..efffffffffff", "..efffffffffff", "..eeeeeeeeeeee", "..............",
        },
        legend(), "FILE's pull-down at (86, 7), its second item framed in the hot colour", shot.data());
    // The same snapshot, further right: the pull-down's right edge and the highlight's frame end
    // at column 174.
    expect_picture(
        164, 6,
        {
            "..............", "eeeeeeeeeee...", "ffffffffffe...", "ffffffffffe...", "ffffffffffe...",
            "ffffffffffe...", "ffffffffffe...", "ffffffffffe...", "ffffffffffe...", "ffffffffffe...",
            "hhhhhhhhhhe...", "fffffffffhe...", "fffffffffhe...", "fffffffffhe...", "fffffffffhe...",
            "fffffffffhe...", "fffffffffhe...", "fffffffffhe...", "hhhhhhhhhhe...", "ffffffffffe...",
        },
        legend(), "the right end of the pull-down, 89 wide", shot.data());
    EXPECT_EQ(changed_pixels(), 0) << "nothing of the menu is left";
    EXPECT_EQ(key_hit, 1);
    // Only the low byte is compared: it carries the character.
    EXPECT_EQ(key_code & 0xFF, 'x') << "the key that ended the tracking is left for the next poll";
    EXPECT_EQ(repost, 1);
}

// The title whose pull-down is open at each poll, each change once.
std::vector<int> titles_open;
// Records open_title at each poll, but only when it changed, so the vector is the run of distinct
// titles opened, starting from -1 for none.
void watch_titles() {
    titles_open = {-1};
    hl::on_pump([] {
        if (titles_open.back() != open_title) titles_open.push_back(open_title);
    });
}

TEST_F(Menus, MovingAmongTitlesSwitchesPullDownsAndMovingAwayClosesThem) {
    struct Case {
        const char* what;
        std::function<void()> script;
        std::vector<int> titles;
        bool reposted;  // the event that ended it is left for the loop
    };
    // Each case gives the run of open titles, -1 for none, and whether the ending event was
    // reposted.
    const Case cases[] = {
        {"FILE, then PLAYER, then the picture",
         [] {
             hl::move(100, 3);
             hl::move(101, 3);
             hl::move(20, 3);
             hl::move(20, 100);
         },
         {-1, 1, 0, -1},
         true},
        {"eight rows below FILE's pull-down keep it open, the ninth closes it",
         [] {
             hl::move(100, 3);
             hl::move(101, 3);
             // The pull-down's bottom border is row 33; rows 34 to 41, eight rows, keep it open
             // and row 42 closes it.
             hl::move(100, 41);
             hl::move(100, 42);
         },
         {-1, 1, -1},
         true},
        {"a point of the bar outside every title changes nothing",
         [] {
             hl::move(100, 3);
             hl::move(101, 3);
             // Column 250 of the bar lies past every title, so FILE stays open until the typed key
             // ends the tracking.
             hl::move(250, 3);
             hl::move(251, 3);
             hl::type("x");
         },
         {-1, 1, -1},
         true},
        {"leaving the bar with nothing open",
         [] {
             // With no pull-down ever open the record stays {-1}, yet the move off the bar is
             // still reposted.
             hl::move(250, 3);
             hl::move(250, 30);
         },
         {-1},
         true},
    };
    for (const Case& c : cases) {
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        // The pointer starts on the picture, away from the bar, in every case.
        move_to(160, 100);
        watch_titles();
        c.script();
        EXPECT_EQ(menu_track(), 0) << c.what;
        // Catches a change made after the last poll the hook saw.
        if (titles_open.back() != open_title) titles_open.push_back(open_title);
        EXPECT_EQ(titles_open, c.titles) << c.what;
        EXPECT_EQ(repost, c.reposted ? 1 : 0) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;
        EXPECT_EQ(changed_pixels(), 0) << c.what;
        EXPECT_EQ(open_pulldown, nullptr) << c.what;
        EXPECT_EQ(lit_item, nullptr) << c.what;
        // Takes the reposted event so the next case starts with an empty queue.
        input_poll();  // takes the reposted event
    }
}

TEST_F(Menus, AClickOnAnItemChoosesItAndADisabledItemOrNoItemChoosesNothing) {
    // FILE is the bar's second title; its child is the pull-down and that pull-down's first child
    // is "Fli Load...", the rest following by next.
    Menu* const file_items = menu_bar.children->next->children->children;
    struct Case {
        const char* what;
        int x, y;  // the click, FILE's pull-down open
        bool disable_second;
        int result;
        int title, item;
        bool goes_on;  // the click leaves the pull-down open
    };
    // A result of 1 means an item was chosen, 0 nothing; on row 16, shared by two items, the first
    // of them wins.
    const Case cases[] = {
        {"Gif Load...", 120, 20, false, 1, 1, 1, false},
        {"Script Load... on its last row", 120, 32, false, 1, 1, 2, false},
        {"Fli Load... on the row it shares with the next item", 120, 16, false, 1, 1, 0, false},
        {"a disabled item", 120, 20, true, 0, -1, -1, false},
        {"the pull-down's bottom border, no item", 120, 33, false, 0, -1, -1, true},
    };
    for (const Case& c : cases) {
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        move_to(160, 100);
        chosen_title = chosen_item = -1;
        // Disables the second item, "Gif Load...", the one the 120, 20 click lands on.
        file_items->next->disabled = c.disable_second ? 1 : 0;
        hl::move(100, 3);
        hl::move(101, 3);
        hl::click(c.x, c.y);
        // A click on the border leaves the pull-down open, so a wait and a key end the tracking
        // instead.
        if (c.goes_on) {
            hl::wait(20);
            hl::type("x");  // ends the tracking when the click did not
        }
        EXPECT_EQ(menu_track(), c.result) << c.what;
        EXPECT_EQ(chosen_title, c.title) << c.what;
        EXPECT_EQ(chosen_item, c.item) << c.what;
        EXPECT_EQ(buttons & 1, 0) << c.what << ": the button is up before the command runs";
        EXPECT_EQ(changed_pixels(), 0) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;
        input_poll();
    }
    // Leaves the item enabled for later tests.
    file_items->next->disabled = 0;
}

TEST_F(Menus, ADisabledItemIsDrawnInTheEdgeColour) {
    Menu* const about = menu_bar.children->children->children;
    about->disabled = 1;
    // Draws PLAYER's pull-down at (5, 7) and returns the pixels it covered, null when they cannot
    // be saved; the flag is cleared at once because drawing is done.
    uint8_t* under = menu_save_draw(5, 7, menu_bar.children->children);
    about->disabled = 0;
    ASSERT_NE(under, nullptr);
    // The A of ABOUT at (8, 9), a row lower in its cell.
    expect_picture(7, 9, {"ffffff", "ffeeef", "fefffe"}, legend(), "ABOUT disabled");
    expect_picture(7, 25, {"ffffff", "ffiiif"}, legend(), "QUIT as usual");
    // Puts back the saved pixels, after which nothing differs from the background.
    menu_restore(5, 7, menu_bar.children->children, under);
    EXPECT_EQ(changed_pixels(), 0);
}

TEST_F(Menus, ATitlesLetterShowsItsPullDownUntilAnItemsLetterOrAnythingElse) {
    struct Case {
        const char* what;
        uint16_t key;  // key_code when menu_by_key is called
        std::function<void()> answer;
        int result;
        int title, item;
        int shown;  // the title whose pull-down was on show while it waited, -1 for none
    };
    // The low byte of each key is its character; a result of -1 means a pull-down was shown but
    // nothing chosen, 0 that no title matched.
    const Case cases[] = {
        {"f, then g", 0x2166, [] { hl::type("g"); }, 1, 1, 1, 1},
        {"F, then G", 0x2146, [] { hl::type("G"); }, 1, 1, 1, 1},
        {"p, then q", 0x1970, [] { hl::type("q"); }, 1, 0, 2, 0},
        {"p, then a", 0x1970, [] { hl::type("a"); }, 1, 0, 0, 0},
        {"p, then the rule's minus", 0x1970, [] { hl::key(0x0C2D); }, 1, 0, 1, 0},
        {"f, then a letter of no item", 0x2166, [] { hl::type("x"); }, -1, 1, -1, 1},
        {"f, then Escape", 0x2166, [] { hl::key(pc::kKeyEscape); }, -1, 1, -1, 1},
        {"f, then a click, even on an item", 0x2166, [] { hl::click(120, 20); }, -1, 1, -1, 1},
        {"f, then the right button", 0x2166, [] { hl::click(120, 100, 2); }, -1, 1, -1, 1},
        {"a letter of no title", 0x2D78, [] {}, 0, -1, -1, -1},
        {"a key without a character", 0x3B00, [] {}, 0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        chosen_item = -1;
        int shown = -1;
        uint16_t cursor_while_shown = 1;
        hl::on_pump([&] {
            // A pull-down counts as shown only when its top-left corner is really drawn in the
            // edge colour, not merely when it is set as open.
            if (open_pulldown != nullptr && at(open_x, open_y) == ui_edge) {
                shown = open_title;
                cursor_while_shown = cursor_on;
            }
        });
        // The answer is queued first because menu_by_key waits for it itself.
        c.answer();
        // Makes the title's key look like a key just polled, as the loop would hand it over.
        key_hit = 1;
        key_code = c.key;
        EXPECT_EQ(menu_by_key(), c.result) << c.what;
        EXPECT_EQ(chosen_title, c.title) << c.what;
        EXPECT_EQ(chosen_item, c.item) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        if (c.shown >= 0) {
            EXPECT_EQ(cursor_while_shown, 0) << c.what << ": no cursor while a pull-down waits";
        }
        // Whatever happened, the cursor is back on afterwards.
        EXPECT_EQ(cursor_on, 1) << c.what;
        EXPECT_EQ(changed_pixels(), 0) << c.what;
        EXPECT_EQ(open_pulldown, nullptr) << c.what;
        // Drains events a case left unused, such as a click's release.
        hl::on_pump({});
        while (hl::pending() > 0) input_poll();
    }
}

TEST_F(Menus, TheLetterOfAChildIsFoundOnEitherCase) {
    Menu* const file_pulldown = menu_bar.children->next->children;
    struct Case {
        const Menu* record;
        uint16_t key;
        int index;
    };
    const Case cases[] = {
        {&menu_bar, 0x1970, 0},      {&menu_bar, 0x1950, 0},     {&menu_bar, 0x2166, 1},
        {&menu_bar, 0x2146, 1},      {&menu_bar, 0x2D78, -1},    {&menu_bar, 0x3B00, -1},
        {file_pulldown, 0x2267, 1},  {file_pulldown, 0x1F73, 2}, {file_pulldown, 0x2166, 0},
        {file_pulldown, 0x1970, -1},
    };
    // Matches a letter of either case among the record's children and gives the child's index, -1
    // for no match or no character.
    for (const Case& c : cases) EXPECT_EQ(menu_letter_index(c.record, c.key), c.index) << std::hex << c.key;
}

TEST_F(Menus, WithoutMemoryNoPullDownOrBarIsShownAndNothingWaits) {
    active_panel = nullptr;
    // From here every allocation through the hooks fails.
    hooks->set(&PlayerHooks::heap_allocate, no_memory);
    key_hit = 1;
    key_code = 0x2166;
    hl::type("g");
    EXPECT_EQ(menu_by_key(), 0);
    // menu_by_key gave up before waiting, so the typed g is still queued.
    EXPECT_EQ(hl::pending(), 1u) << "nothing was waited for";
    hl::move(100, 3);
    hl::move(101, 3);
    hl::move(102, 3);
    EXPECT_EQ(menu_track(), 0);
    EXPECT_EQ(hl::pending(), 3u) << "it left at the first try to open a pull-down; g is still waiting";
    // The bar cannot save what is under it, so showing draws nothing.
    ui_show();
    EXPECT_EQ(changed_pixels(), 0);
    ui_hide();
    // Restores the usual allocator before the remaining events are drained.
    hooks->set(&PlayerHooks::heap_allocate, std::malloc);
    while (hl::pending() > 0) input_poll();
}

TEST_F(Menus, EachPairOfTheCommandTableRunsItsCommand) {
    write_animation(dir() / "ANIM.FLI", 3, 4);
    struct Box {
        int w, h;
        bool operator==(const Box&) const = default;
    };
    // Boxes are known by their size alone: the about box and the quit question differ in both
    // width and height.
    const Box about = {226, 113};  // eight lines, the longest of 35 characters
    const Box quit = {136, 50};    // "Exit player program?" and Yes and No
    struct Case {
        const char* what;
        int title, item;
        std::function<void()> script;
        std::vector<Box> boxes;
        int frame;  // on show afterwards, 0 for none
        bool leaves;
    };
    const Case cases[] = {
        {"about", 0, 0, [] { hl::type("x"); }, {about}, 0, false},
        {"the rule", 0, 1, [] {}, {}, 0, false},
        {"quit, answered no", 0, 2, [] { hl::type("n"); }, {quit}, 0, false},
        {"quit, answered yes", 0, 2, [] { hl::type("y"); }, {quit}, 0, true},
        {"Fli Load...", 1, 0, [] { hl::type("anim\r"); }, {}, 1, false},
        {"Fli Load..., cancelled",
         1,
         0,
         [] {
             hl::key(pc::kKeyTab);
             hl::type(" ");
         },
         {},
         0,
         false},
        {"a pair of no command", 2, 0, [] {}, {}, 0, false},
        {"another", 0, 3, [] {}, {}, 0, false},
    };
    for (const Case& c : cases) {
        player_reset();
        std::vector<Box> boxes;
        uint8_t* open_box = nullptr;
        // Records the size of each box as it first appears, once per box.
        hl::on_pump([&] {
            if (box_under != nullptr && box_under != open_box)
                boxes.push_back({box_rect.x1 - box_rect.x0, box_rect.y1 - box_rect.y0});
            open_box = box_under;
        });
        // The input is queued first because the command waits for it.
        c.script();
        bool left = false;
        // Answering the quit question yes throws PlayerExit instead of returning.
        try {
            menu_command(c.title, c.item);
        } catch (const PlayerExit&) {
            left = true;
        }
        EXPECT_EQ(left, c.leaves) << c.what;
        EXPECT_TRUE(boxes == c.boxes) << c.what << ": " << boxes.size() << " boxes";
        EXPECT_EQ(hl::pending(), 0u) << c.what;
        hl::on_pump({});
        if (left) {
            EXPECT_EQ(vga_screen.pixels, nullptr) << c.what << ": the display is closed";
            // The display is closed on leaving, so it is started again for the next case.
            start({});
        }
        EXPECT_EQ(frame_on_show(), c.frame) << c.what;
    }
}

TEST_F(Menus, TheFileMenusLoadsShowWhatTheyLoad) {
    write_animation(dir() / "ANIM.FLI", 3, 4);
    Palette pal{};
    pal.fill(200);
    const std::vector<uint8_t> sevens(kScreenBytes, 7);
    support::WriteFile(dir() / "PIC.GIF", EncodeGif(pal, sevens.data()));
    // Writes a script file with the given text under the scratch directory.
    const auto script = [this](const char* name, const std::string& text) {
        support::WriteFile(dir() / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    script("STAY.TXT", "anim.fli -l 1\nEXITTOPLAYER\n");
    script("LEAVE.TXT", "anim.fli -l 1\nEXITTODOS\n");
    struct Case {
        const char* what;
        int item;
        const char* typed;
        int frame;    // on show afterwards, 0 for none
        int picture;  // 1 when the picture is on show
        bool interface_palette;
        bool leaves;
    };
    const Case cases[] = {
        {"an animation", 0, "anim\r", 1, 0, false, false},
        {"an animation that is not there", 0, "none\r", 0, 0, false, false},
        {"a picture", 1, "pic\r", 0, 1, false, false},
        {"a script that stays in the player", 2, "stay.txt\r", 0, 0, true, false},
        {"a script that leaves", 2, "leave.txt\r", 0, 0, false, true},
    };
    for (const Case& c : cases) {
        reset_file_select_state();
        player_reset();
        // Fills the palette with a value of none of the interface's colours, so a match afterwards
        // shows the interface palette was set.
        vga_cmap.fill(5);  // none of the interface's colours
        hl::type(c.typed);
        // A report box, when a load fails, takes this key; otherwise it is drained at the end of
        // the case.
        hl::type("x");  // acknowledges a report, should there be one
        bool left = false;
        try {
            menu_command(1, c.item);
        } catch (const PlayerExit&) {
            left = true;
            start({});
        }
        EXPECT_EQ(left, c.leaves) << c.what;
        if (left) continue;
        EXPECT_EQ(frame_on_show(), c.frame) << c.what;
        EXPECT_EQ(gif_on_show, c.picture) << c.what;
        // The probe shows the picture's 7, the first frame's value, or 0 when nothing is on show.
        EXPECT_EQ(at(kProbeX, kProbeY), c.picture ? 7 : c.frame > 0 ? kFirstValue + 1 : 0) << c.what;
        EXPECT_EQ(fli_is_open, c.frame > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(speed_max, c.frame > 0 ? 120 : 0) << c.what;
        // The high part of the interface colours starts kInterfaceHighFirst colours in, three
        // bytes to a colour.
        const bool palette =
            std::equal(interface_colours_low.begin(), interface_colours_low.end(), vga_cmap.begin()) &&
            std::equal(interface_colours_high.begin(), interface_colours_high.end(),
                       vga_cmap.begin() + kInterfaceHighFirst * 3);
        EXPECT_EQ(palette, c.interface_palette) << c.what;
        while (hl::pending() > 0) input_poll();
    }
}

TEST_F(Menus, ANameTooLongToKeepIsRefusedNotCut) {
    const std::string name = std::string(100, 'A') + ".FLI";
    write_animation(dir() / name, 3, 4);
    int boxes = 0;
    // Counts the polls with a box up; the refusal shows a box that the typed key acknowledges.
    hl::on_pump([&] { boxes += box_under != nullptr ? 1 : 0; });
    hl::type("x");
    EXPECT_EQ(load_fli_named(name.c_str()), 0);
    EXPECT_GT(boxes, 0);
    EXPECT_EQ(fli_is_open, 0);
    // The refused name is not kept, not even cut short.
    EXPECT_EQ(current_file[0], '\0');
}

}  // namespace
}  // namespace interactive_test

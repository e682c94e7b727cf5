// The widget toolkit: interface colours over palettes that force each rule,
// trees drawn at their coordinates, clicks and shortcut keys, radio groups,
// the pressed look, the modal loop and sliders, with scripted input on the
// headless back end's virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "pc/display.h"
#include "pc/key_words.h"
#include "player/ui/font.h"
#include "ui_fixture.h"

using namespace player;

namespace ui_test {
namespace {

// ---- Interface colours ----

struct PaletteCase {
    // Label added to every failure message so a failing row can be told apart.
    const char* name;
    // Fills the colour map, all 256 entries of three bytes each, before the palette is loaded.
    std::function<void(Cmap&)> make;
    std::array<int, 5> colours;  // ink, edge, face, lit, hot
    // Expected value of ui_forced: 1 when the five interface colours must take over slots 251 to
    // 255, 0 when they are picked from the palette.
    int forced;
};

// Entry i takes three consecutive bytes at i * 3 in the order red, green, blue; the components
// used here run from 0 to 63.
void set(Cmap& c, int i, int r, int g, int b) {
    c[i * 3] = static_cast<uint8_t>(r);
    c[i * 3 + 1] = static_cast<uint8_t>(g);
    c[i * 3 + 2] = static_cast<uint8_t>(b);
}

// Every entry pure red but for the first few given.
std::function<void(Cmap&)> red_but(std::vector<std::array<int, 3>> first) {
    // The list is captured by value, so the returned function still holds it after the argument
    // vector is gone.
    return [first](Cmap& c) {
        // Every entry is made red first, and then the given colours overwrite entries 0, 1, 2 and
        // so on in order, leaving a palette where only those few entries can be near a grey.
        for (int i = 0; i < 256; ++i) set(c, i, 63, 0, 0);
        for (size_t i = 0; i < first.size(); ++i)
            set(c, static_cast<int>(i), first[i][0], first[i][1], first[i][2]);
    };
}

// Reads back the colour the display holds for entry i, which can differ from vga_cmap while the
// interface slots are in use.
std::array<uint8_t, 3> dac(int i) { return pc::get_dac(i); }

class Colours : public Ui {};

// Each row loads a palette, lets choose_ui_colours pick ink, edge, face, lit and hot, and then
// checks that the palette array is untouched and that restore_ui_slots puts slots 251 to 255 back.
TEST_F(Colours, EachInterfaceColourIsTheNearestEntryUnlessTwoAreTooClose) {
    // When colours are forced, ink, edge, face, lit and hot use slots 251 to 255 in that order.
    const std::array<int, 5> forced = {251, 252, 253, 254, 255};
    // In the black-and-dark-grey row, ink {0,0,0} and edge {24,24,24} both come nearest to entry 0
    // at {10,10,10}, so the colours are forced. In the last two rows the 35 and 36 match the
    // summed squared differences against black, 25+1+9 and 36, so the forcing limit lies between
    // them.
    const PaletteCase cases[] = {
        {"start-up palette", [](Cmap& c) { c = startup_palette(); }, {0, 21, 13, 29, 5}, 0},
        {"all black", [](Cmap& c) { c.fill(0); }, forced, 1},
        {"black and dark grey nearest to one entry", red_but({{10, 10, 10}, {42, 42, 42}, {58, 58, 58}}),
         forced, 1},
        {"two entries 35 apart", red_but({{0, 0, 0}, {5, 1, 3}, {50, 50, 50}, {63, 63, 63}}), forced, 1},
        {"two entries 36 apart",
         red_but({{0, 0, 0}, {6, 0, 0}, {50, 50, 50}, {63, 63, 63}}),
         {0, 1, 2, 3, 4},
         0},
    };
    // Every row begins from a new palette, so no row depends on the slots that the row before it
    // left.
    for (const PaletteCase& c : cases) {
        c.make(vga_cmap);
        const Cmap before = vga_cmap;
        set_palette(0, 256, vga_cmap.data());
        choose_ui_colours();
        EXPECT_EQ((std::array<int, 5>{ui_ink, ui_edge, ui_face, ui_lit, ui_hot}), c.colours) << c.name;
        EXPECT_EQ(ui_forced, c.forced) << c.name;
        EXPECT_EQ(vga_cmap, before) << c.name << ": the palette itself is not changed";
        for (int i = 0; i < 5; ++i) {
            // Forced: the slots must show the wanted colours. Not forced: the slots must still
            // show the palette's own entries 251 to 255.
            const uint8_t* shown = c.forced ? ui_wanted_colours[i].data() : &vga_cmap[(251 + i) * 3];
            EXPECT_EQ(dac(251 + i), (std::array<uint8_t, 3>{shown[0], shown[1], shown[2]}))
                << c.name << " " << i;
        }
        // After the restore, every slot must read back the palette's own colour in both the forced
        // and the unforced rows.
        restore_ui_slots();
        for (int i = 251; i < 256; ++i)
            EXPECT_EQ(dac(i),
                      (std::array<uint8_t, 3>{vga_cmap[i * 3], vga_cmap[i * 3 + 1], vga_cmap[i * 3 + 2]}))
                << c.name << ": colour " << i << " back";
    }
}

// These five colours are the targets the nearest-entry search measures against, in the order ink,
// edge, face, lit, hot.
TEST_F(Colours, TheWantedColoursAreTheInterfacesGreysAndRed) {
    const std::array<std::array<uint8_t, 3>, 5> wanted = {
        {{0, 0, 0}, {24, 24, 24}, {42, 42, 42}, {58, 58, 58}, {63, 0, 0}}};
    EXPECT_EQ(ui_wanted_colours, wanted);
}

// ---- Drawing ----

class Drawing : public Ui {};

// Width and height are the span from the first pixel to the last. The root at 10,20 with w 59 and
// h 29 covers columns 10 to 69 and rows 20 to 49, so 9,20 and 70,49 lie just outside it.
TEST_F(Drawing, ATreeIsDrawnAtItsCoordinatesInTheInterfaceColours) {
    static const uint8_t ring[] = {0xE0, 0xA0, 0xE0};
    static const Icon icon = {.bits = ring, .width = 3, .height = 3, .centre_x = 1, .centre_y = 1};
    char letter[] = "i";
    // Both buttons carry value 1 and share this group, so both are drawn selected, in lit.
    int16_t group = 1;
    Widget title = {.x = 44, .y = 36, .w = 11, .h = 8, .data = letter, .draw = draw_title};
    // With no draw procedure the widget leaves the root's face showing beneath it.
    Widget hidden = {.next = &title, .x = 40, .y = 24, .w = 5, .h = 5, .draw = nullptr};
    Widget icon_button = {.next = &hidden,
                          .x = 14,
                          .y = 36,
                          .w = 9,
                          .h = 8,
                          .data = const_cast<Icon*>(&icon),
                          .draw = draw_icon_button};
    Widget round = {.next = &icon_button,
                    .x = 30,
                    .y = 24,
                    .w = 9,
                    .h = 7,
                    .draw = draw_round_button,
                    .group = &group,
                    .value = 1};
    Widget square = {.next = &round,
                     .x = 14,
                     .y = 24,
                     .w = 9,
                     .h = 6,
                     .draw = draw_square_button,
                     .group = &group,
                     .value = 1};
    // The root's next sibling, placed well away from the tree, to prove that draw_tree draws only
    // the root and its children.
    Widget sibling = {.x = 100, .y = 100, .w = 9, .h = 9, .draw = draw_box};
    Widget root = {
        .next = &sibling, .children = &square, .x = 10, .y = 20, .w = 59, .h = 29, .draw = draw_box};

    draw_tree(&root);
    EXPECT_EQ(root.next, &sibling) << "the root's siblings are put back";
    EXPECT_EQ(at(100, 100), kBack) << "the root's siblings are not drawn";
    EXPECT_EQ(at(9, 20), kBack);
    EXPECT_EQ(at(70, 49), kBack);
    const std::map<char, int> legend = {{'e', kEdge}, {'f', kFace}, {'l', kLit}, {'i', kInk}};
    // The outline of the root, corners included, and its inside.
    expect_picture(10, 20, {"eeee", "efff", "efff"}, legend, "root's top left");
    expect_picture(66, 46, {"fffe", "fffe", "fffe", "eeee"}, legend, "root's bottom right");
    expect_picture(40, 24, {"ffffff", "ffffff"}, legend, "a widget without a draw procedure");
    // Each button's box is one pixel wider and taller than w and h; the square button's corner
    // pixels keep the root's face.
    expect_picture(
        14, 24,
        {"feeeeeeeef", "elllllllle", "elllllllle", "elllllllle", "elllllllle", "elllllllle", "feeeeeeeef"},
        legend, "square button, selected: corners untouched");
    expect_picture(30, 24,
                   {"ffeeeeeeff", "fellllllef", "elllllllle", "elllllllle", "elllllllle", "elllllllle",
                    "fellllllef", "ffeeeeeeff"},
                   legend, "round button, selected");
    // The widget centre works out as x + (w + 1) / 2 and y + (h + 1) / 2, here 19,40. The icon
    // centre 1,1 lands there, so the ring covers columns 18 to 20 and rows 39 to 41.
    expect_picture(14, 36,
                   {"feeeeeeeef", "effffffffe", "effffffffe", "efffiiiffe", "efffififfe", "efffiiiffe",
                    "effffffffe", "effffffffe", "feeeeeeeef"},
                   legend, "icon button with its icon's centre on the widget's centre");
    expect_picture(44, 36,
                   {"eeeeeeeeeeee", "eeeeeeeeeeee", "eeeeefffeeee", "eeeeeefeeeee", "eeeeeefeeeee",
                    "eeeeeefeeeee", "eeeeefffeeee", "eeeeeeeeeeee", "eeeeeeeeeeee"},
                   legend, "title: text in the face colour on the edge colour");
    // Drawing the title changes the text buffer itself, which is why the letter is a writable
    // array and not a literal.
    EXPECT_STREQ(letter, "I");
}

// A widget counts as selected when its group is not null and the group's value equals the widget's
// value. The disabled row is selected too, yet shows edge, so being disabled beats being selected.
TEST_F(Drawing, TextIsCentredOnItsWidgetInTheColourOfItsState) {
    char text[] = "ok";
    int16_t group = 0;
    struct Case {
        const char* name;
        int16_t* group;
        uint8_t disabled;
        int colour;
    };
    const Case cases[] = {
        {"plain", nullptr, 0, kInk},
        {"selected", &group, 0, kHot},
        {"disabled", &group, 1, kEdge},
    };
    for (const Case& c : cases) {
        // The screen is cleared for every row, so changed_pixels counts only what this one label
        // drew.
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        Widget label = {.x = 100,
                        .y = 50,
                        .w = 29,
                        .h = 11,
                        .data = text,
                        .draw = draw_label,
                        .group = c.group,
                        .disabled = c.disabled};
        draw_widget(&label);
        // Column 100 + 15 - 6 + 1, row 50 + 6 - 3, the glyphs a row lower.
        expect_picture(
            110, 54,
            {".###..#...#.", "#...#.#..#..", "#...#.###...", "#...#.#..#..", ".###..#...#.", "............"},
            {{'#', c.colour}}, c.name);
        // The picture holds 5 + 4 + 5 + 4 + 5 = 23 marked pixels, so no other pixel may change.
        EXPECT_EQ(changed_pixels(), 23) << c.name << ": a label has no background";
    }
}

// The icon is 8 by 7 with its centre at 4,3. On the 8 by 8 widget at 2,187 the centre is 6,191, so
// the bitmap starts at 2,188.
TEST_F(Drawing, AnIconIsDrawnWithoutBackgroundWithItsCentreOnTheWidgets) {
    static const uint8_t up[] = {0x10, 0x38, 0x7C, 0x92, 0x10, 0x10, 0x10};
    static const Icon icon = {.bits = up, .width = 8, .height = 7, .centre_x = 4, .centre_y = 3};
    int16_t group = 0;
    struct Case {
        const char* name;
        WidgetProc draw;
        int16_t* group;
        uint8_t disabled;
        int colour;  // 0: nothing drawn
    };
    const Case cases[] = {
        {"icon", draw_icon, nullptr, 0, kInk},
        {"selected icon", draw_icon, &group, 0, kHot},
        {"disabled icon", draw_icon, nullptr, 1, kEdge},
        {"nothing", draw_nothing, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        Widget w = {.x = 2,
                    .y = 187,
                    .w = 8,
                    .h = 8,
                    .data = const_cast<Icon*>(&icon),
                    .draw = c.draw,
                    .group = c.group,
                    .disabled = c.disabled};
        draw_widget(&w);
        if (c.colour == 0) {
            EXPECT_EQ(changed_pixels(), 0) << c.name;
            continue;
        }
        // Column 2 + 4 - 4, row 187 + 4 - 3.
        expect_picture(2, 188,
                       {"...#....", "..###...", ".#####..", "#..#..#.", "...#....", "...#....", "...#...."},
                       {{'#', c.colour}}, c.name);
        // Fifteen is the count of set pixels in the picture, so nothing around the icon is filled.
        EXPECT_EQ(changed_pixels(), 15) << c.name;
    }
}

// A shared log filled by the recording callbacks and the dialog helpers below; every test clears
// it before it acts.
std::vector<std::string> events;

// Widgets whose data is a C string are named by it, and widgets without data are named by the
// question mark.
const char* name_of(const Widget* w) { return w->data ? static_cast<const char*>(w->data) : "?"; }
void record_draw(Widget* w) { events.push_back(std::string("draw ") + name_of(w)); }
void record_click(Widget* w) { events.push_back(std::string("click ") + name_of(w)); }
void record_right(Widget* w) { events.push_back(std::string("right ") + name_of(w)); }

// c is the root's sibling and so is absent from the log. a1 comes straight after a, before a's
// sibling b, so each subtree is drawn depth first.
TEST_F(Drawing, ParentsAreDrawnBeforeChildrenInListOrder) {
    char names[][3] = {"r", "a", "a1", "b", "c"};
    Widget a1 = {.data = names[2], .draw = record_draw};
    Widget b = {.data = names[3], .draw = record_draw};
    Widget a = {.next = &b, .children = &a1, .data = names[1], .draw = record_draw};
    Widget c = {.data = names[4], .draw = record_draw};
    Widget r = {.next = &c, .children = &a, .data = names[0], .draw = record_draw};
    events.clear();
    draw_tree(&r);
    EXPECT_EQ(events, (std::vector<std::string>{"draw r", "draw a", "draw a1", "draw b"}));
    events.clear();
    // A null tree or widget must draw nothing and must not crash.
    draw_tree(nullptr);
    draw_widget(nullptr);
    EXPECT_TRUE(events.empty());
}

// The three shape calls reach past every edge of the 320 by 200 screen. The fill then wipes
// whatever they drew, so the final count covers only the panel, which itself runs past the right
// and bottom edges.
TEST_F(Drawing, ShapesAndPanelsOffTheScreenWriteNothingOutsideIt) {
    cut_frame(-5, -5, 20, 20, kEdge);
    soft_frame(310, 190, 20, 20, kEdge);
    soft_fill(-10, 195, 30, 12, kFace);
    Widget off = {.x = 300, .y = 190, .w = 39, .h = 19, .draw = draw_box};
    std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
    uint8_t* saved = panel_save_draw(&off);
    ASSERT_NE(saved, nullptr);
    panel_restore(&off, saved);
    EXPECT_EQ(changed_pixels(), 0) << "the part on the screen is put back";
}

// ---- Clicks and keys ----

class Dispatch : public Ui {
  protected:
    // Two-character arrays, so each widget's data is a writable C string that name_of can print.
    char names[7][2] = {"R", "A", "B", "C", "D", "E", "F"};
    // A's child lies under A's later sibling B.
    Widget f = {.x = 25,
                .y = 25,
                .w = 9,
                .h = 9,
                .data = names[6],
                .on_click = record_click,
                .key = 'k',
                .on_right_click = record_right};
    // E belongs to D, yet lies far outside D's box at 10,60, to test that children are hit-tested
    // apart from their parent.
    Widget e = {.x = 150,
                .y = 60,
                .w = 9,
                .h = 9,
                .data = names[5],
                .on_click = record_click,
                .key = pc::kKeyUp,
                .on_right_click = record_right};
    Widget d = {.children = &e,
                .x = 10,
                .y = 60,
                .w = 9,
                .h = 9,
                .data = names[4],
                .on_click = record_click,
                .on_right_click = record_right};
    // C is disabled. It takes a left click without running it, yet still answers its right click
    // and its shortcut key.
    Widget c = {.next = &d,
                .x = 100,
                .y = 10,
                .w = 19,
                .h = 9,
                .data = names[3],
                .on_click = record_click,
                .key = 'c',
                .on_right_click = record_right,
                .disabled = 1};
    // B spans columns 30 to 69 and rows 15 to 34, so it overlaps both A and A's child F.
    Widget b = {.next = &c,
                .x = 30,
                .y = 15,
                .w = 39,
                .h = 19,
                .data = names[2],
                .on_click = record_click,
                .key = 'k',
                .on_right_click = record_right};
    // A, F and B all share the shortcut k, so the key test can show which of them wins.
    Widget a = {.next = &b,
                .children = &f,
                .x = 10,
                .y = 10,
                .w = 39,
                .h = 19,
                .data = names[1],
                .on_click = record_click,
                .key = 'k',
                .on_right_click = record_right};
    // The root spans columns 0 to 199 and rows 0 to 99, so 9,10 hits only the root and 200,50 hits
    // nothing at all.
    Widget root = {.children = &a,
                   .x = 0,
                   .y = 0,
                   .w = 199,
                   .h = 99,
                   .data = names[0],
                   .on_click = record_click,
                   .on_right_click = record_right};
};

// A left click is recognised when bit 1 is set in buttons and was clear in prev_buttons, and a
// right click likewise for bit 2. Row 3,2 is a new left press with the right button held, so it
// gives a left click.
TEST_F(Dispatch, AClickRunsTheLastWidgetUnderThePointerChildrenBeforeParents) {
    struct Case {
        int x, y;
        uint16_t now, before;
        int result;
        std::vector<std::string> events;
    };
    // The point 32,27 lies in A, in A's child F and in B, and B wins. The point 27,27 lies in A
    // and F but not in B, which starts at column 30, so F wins.
    const Case cases[] = {
        {20, 20, 1, 0, 1, {"click A"}},
        {10, 10, 1, 0, 1, {"click A"}},  // the corner is inside
        {35, 20, 1, 0, 1, {"click B"}},
        {32, 27, 1, 0, 1, {"click B"}},   // a later sibling before an earlier one's child
        {27, 27, 1, 0, 1, {"click F"}},   // a child before its parent   // the later sibling of two
        {105, 12, 1, 0, 1, {}},           // disabled: taken, not acted on
        {155, 62, 1, 0, 1, {"click E"}},  // a child outside its parent
        {9, 10, 1, 0, 1, {"click R"}},    // the root's own background
        {20, 20, 2, 0, 1, {"right A"}},
        {105, 12, 2, 0, 1, {"right C"}},  // the right button is not stopped by the flag
        {20, 20, 3, 2, 1, {"click A"}},   // the left went down, the right was held
        {20, 20, 1, 1, 0, {}},            // held since the last poll
        {20, 20, 0, 1, 0, {}},            // released
        {200, 50, 1, 0, 0, {}},           // outside every widget
    };
    // Every row sets the pointer and both button states itself, so no row carries over from the
    // one before.
    for (const Case& k : cases) {
        events.clear();
        point(k.x, k.y);
        buttons = k.now;
        prev_buttons = k.before;
        EXPECT_EQ(dispatch_click(&root), k.result) << k.x << ", " << k.y << " buttons " << k.now;
        EXPECT_EQ(events, k.events) << k.x << ", " << k.y << " buttons " << k.now;
    }
    // A null tree is never hit, so the result is 0.
    EXPECT_EQ(dispatch_click(nullptr), 0);
}

// The low byte of each code is the character that is compared, with upper case folded to lower.
// dispatch_code records the folded key, or the whole code for a special key such as kKeyUp.
TEST_F(Dispatch, AShortcutKeyRunsTheLastWidgetWithThatKey) {
    struct Case {
        uint16_t hit, code;
        int result;
        uint16_t dispatched;
        std::vector<std::string> events;
        uint8_t stop;
    };
    // dispatch_code is not reset between rows. The 'x' expected in the last two rows is the value
    // the row with 0x2D78 left, so these rows must run in this order.
    const Case cases[] = {
        {1, 0x256B, 1, 'k', {"click B"}, 0},  // k: the later of two siblings
        {1, 0x254B, 1, 'k', {"click B"}, 0},  // K folds to k
        {1, 0x2E63, 1, 'c', {"click C"}, 0},  // disabled, still runs on its key
        {1, pc::kKeyUp, 1, pc::kKeyUp, {"click E"}, 0},
        {1, 0x2D78, 0, 'x', {}, 0},
        {1, 0x3920, 0, 'x', {}, 1},  // space stops the dialog
        {0, 0x256B, 0, 'x', {}, 0},  // no key read
    };
    for (const Case& k : cases) {
        events.clear();
        // Cleared on every row so that only the space row can be seen to set it.
        dialog_stop_flag = 0;
        key_hit = k.hit;
        key_code = k.code;
        EXPECT_EQ(dispatch_key(&root), k.result) << std::hex << k.code;
        EXPECT_EQ(dispatch_code, k.dispatched) << std::hex << k.code;
        EXPECT_EQ(events, k.events) << std::hex << k.code;
        EXPECT_EQ(dialog_stop_flag, k.stop) << std::hex << k.code;
    }
    // Even with a key waiting, a null tree must give 0.
    key_hit = 1;
    EXPECT_EQ(dispatch_key(nullptr), 0);
}

// ---- Radio groups and the pressed look ----

class Groups : public Ui {};

// A colour index outside the interface colours, painted inside the buttons so that any redraw can
// be seen to replace it.
constexpr int kMarker = 77;

// Covers the inside of the widget from x + 1, y + 1 and leaves its outline alone.
void mark_inside(const Widget& w) {
    fill_rect(vga_screen.pixels, w.x + 1, w.y + 1, w.w - 1, w.h - 1, kMarker);
}

// b0 was selected because its value 0 matched g. The foreign button shares that value but belongs
// to another group, so a match on the value alone must not redraw it.
TEST_F(Groups, SelectingAMemberRedrawsOnlyTheOldAndTheNewOne) {
    int16_t g = 0, other = 0;
    Widget foreign = {
        .x = 100, .y = 10, .w = 9, .h = 9, .draw = draw_square_button, .group = &other, .value = 0};
    Widget b2 = {.next = &foreign,
                 .x = 40,
                 .y = 10,
                 .w = 9,
                 .h = 9,
                 .draw = draw_square_button,
                 .group = &g,
                 .value = 2};
    Widget b1 = {
        .next = &b2, .x = 25, .y = 10, .w = 9, .h = 9, .draw = draw_square_button, .group = &g, .value = 1};
    Widget b0 = {
        .next = &b1, .x = 10, .y = 10, .w = 9, .h = 9, .draw = draw_square_button, .group = &g, .value = 0};
    Widget root = {.children = &b0, .x = 0, .y = 0, .w = 149, .h = 39, .draw = draw_box};
    // The group redraw is made with this tree set as the active panel.
    active_panel = &root;
    draw_tree(&root);
    EXPECT_EQ(at(15, 15), kLit);
    // The markers are painted after the full draw, so any pixel still at kMarker afterwards was
    // not redrawn.
    for (const Widget* w : {&b0, &b1, &b2, &foreign}) mark_inside(*w);
    select_in_group(&b2);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b0.value, 0) << "the value is only negated for the drawing";
    EXPECT_EQ(at(15, 15), kFace) << "the old member drawn unselected";
    EXPECT_EQ(at(30, 15), kMarker) << "another member not drawn";
    EXPECT_EQ(at(45, 15), kLit) << "the new member drawn selected";
    EXPECT_EQ(at(105, 15), kMarker) << "another group not drawn";
}

// Each row is drawn once as selected, whatever its group and value are. The group pointer and the
// group's value must be the same afterwards, so nothing lasting is changed to get the look.
TEST_F(Groups, ThePressedLookDrawsAWidgetOnceAsSelected) {
    int16_t g = 5;
    struct Case {
        const char* name;
        int16_t* group;
        int16_t value;
    };
    const Case cases[] = {{"no group", nullptr, 0}, {"not selected", &g, 1}, {"selected", &g, 5}};
    for (const Case& c : cases) {
        char text[] = "-";
        Widget w = {.x = 10,
                    .y = 10,
                    .w = 11,
                    .h = 9,
                    .data = text,
                    .draw = draw_square_button,
                    .group = c.group,
                    .value = c.value};
        show_pressed(&w);
        EXPECT_EQ(at(11, 11), kLit) << c.name;
        EXPECT_EQ(at(15, 15), kHot) << c.name << ": the text in the selected colour";
        EXPECT_EQ(w.group, c.group) << c.name;
        EXPECT_EQ(g, 5) << c.name;
    }
    // A widget without a draw procedure, or a null widget, must leave the cleared screen
    // untouched.
    std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
    Widget bare = {.x = 10, .y = 10, .w = 11, .h = 9};
    show_pressed(&bare);
    show_pressed(nullptr);
    EXPECT_EQ(changed_pixels(), 0);
}

// ---- The modal loop ----

class Dialog : public Ui {
  protected:
    // Writable buffers give the buttons and the root the names that the recording callbacks print.
    char ok_text[3] = "OK", cancel_text[7] = "Cancel", root_name[2] = "R";
    // Cancel covers columns 269 to 310 and rows 181 to 194, inside the root panel that starts at
    // row 103.
    Widget cancel = {.x = 269,
                     .y = 181,
                     .w = 41,
                     .h = 13,
                     .data = cancel_text,
                     .draw = draw_round_button,
                     .on_click = note_panel_and_stop};
    Widget ok = {.next = &cancel,
                 .x = 230,
                 .y = 181,
                 .w = 29,
                 .h = 13,
                 .data = ok_text,
                 .draw = draw_round_button,
                 .on_click = ok_click,
                 .key = 13};
    // The root spans rows 103 to 199, so a click at row 50 is outside every widget, while the
    // column 0 and 1 pixels of row 150 are the root's edge and face.
    Widget root = {.children = &ok,
                   .x = 0,
                   .y = 103,
                   .w = 319,
                   .h = 96,
                   .data = root_name,
                   .draw = draw_box,
                   .on_click = record_click};
    // A panel with no children and no draw procedure, set as the active panel before each run so
    // the test can check that run_dialog puts it back.
    Widget strip = {.x = 0, .y = 183, .w = 319, .h = 16};

    // Logs the click and then ends the dialog through dialog_stop, so the loop returns after OK.
    static void ok_click(Widget* w) {
        record_click(w);
        dialog_stop(w);
    }
    // Notes whether the dialog is on the screen while it runs.
    static void note_panel_and_stop(Widget* w) {
        // Column 0 of row 150 is the root's outline and column 1 is its inside, so both match only
        // while the panel is drawn.
        events.push_back(at(0, 150) == ui_edge && at(1, 150) == ui_face ? "panel shown" : "panel missing");
        dialog_stop(w);
    }
};

TEST_F(Dialog, TheModalLoopAnswersClicksAndKeysAndPutsEverythingBack) {
    struct Case {
        const char* name;
        std::function<void()> script;
        Widget* first;
        int result;
        std::vector<std::string> events;
    };
    // Returns a script that moves the pointer and then presses and releases the left button on the
    // headless back end, ready for the loop to read.
    const auto click_at = [](int x, int y) {
        return [x, y] {
            point(x, y);
            hl::press(1);
            hl::release(1);
        };
    };
    // A right click on the background runs nothing, because the root has no right-click handler,
    // so the space that follows ends the loop. Ending on space or on OK gives 1, while a click
    // outside the panel gives 0 with nothing run.
    const Case cases[] = {
        {"Cancel clicked", click_at(280, 188), nullptr, 1, {"panel shown"}},
        {"a click outside every widget", click_at(100, 50), nullptr, 0, {}},
        {"Enter, the OK key", [] { hl::key(pc::kKeyEnter); }, nullptr, 1, {"click OK"}},
        {"the background, then OK's key",
         [&] {
             click_at(50, 150)();
             hl::key(pc::kKeyEnter);
         },
         nullptr,
         1,
         {"click R", "click OK"}},
        {"a right click on the background does not end it",
         [] {
             point(50, 150);
             hl::press(2);
             hl::release(2);
             hl::key(0x3920);
         },
         nullptr,
         1,
         {}},
        {"space", [] { hl::key(0x3920); }, nullptr, 1, {}},
        {"the first widget runs at once", [] {}, &ok, 1, {"click OK"}},
    };
    for (const Case& c : cases) {
        // The fixture is set up again for every row, so the screen, input queue and clock start
        // fresh for each scripted run.
        SetUp();
        events.clear();
        active_panel = &strip;
        // Set to 1 before the run and checked to be 1 after it, so run_dialog must put back the
        // stop flag it found.
        dialog_stop_flag = 1;
        c.script();
        // Passing &ok as the first widget makes OK run before any input is read.
        EXPECT_EQ(run_dialog(&root, wait_click_or_key, c.first), c.result) << c.name;
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_EQ(active_panel, &strip) << c.name;
        EXPECT_EQ(dialog_stop_flag, 1) << c.name;
        // Every show the loop made has been matched by a hide, and no saved pixels remain.
        EXPECT_EQ(ui_show_count, 0) << c.name;
        EXPECT_EQ(panel_under, nullptr) << c.name;
        EXPECT_EQ(changed_pixels(), 0) << c.name << ": the pixels under the dialog put back";
    }
}

// An all-black palette has no greys to choose from, so showing the panel forces slots 251 to 255.
TEST_F(Dialog, ColoursForcedForAPanelComeBackWhenItIsHidden) {
    vga_cmap.fill(0);
    set_palette(0, 256, vga_cmap.data());
    active_panel = &root;
    ui_show();
    EXPECT_EQ(ui_forced, 1);
    // Slot 252 is edge, so it holds the wanted edge grey while forced.
    EXPECT_EQ(dac(252), (std::array<uint8_t, 3>{24, 24, 24}));
    EXPECT_EQ(at(0, 150), 252) << "the panel drawn in the forced colours";
    // Shows and hides nest: after two shows, the first hide leaves the panel on the screen.
    ui_show();
    ui_hide();
    EXPECT_EQ(at(0, 150), 252) << "still shown while a show is unmatched";
    // The hide that matches the first show puts back both the pixels and slots 251 to 255, which
    // return to the palette's black.
    ui_hide();
    EXPECT_EQ(changed_pixels(), 0);
    for (int i = 251; i < 256; ++i) EXPECT_EQ(dac(i), (std::array<uint8_t, 3>{0, 0, 0})) << i;
    // An extra hide drives the count below zero, and the show that follows only brings it back to
    // 0 without drawing.
    ui_hide();
    EXPECT_EQ(ui_show_count, -1);
    ui_show();
    EXPECT_EQ(changed_pixels(), 0) << "from below 0 a show only counts";
}

// ---- Sliders ----

class Slider : public Ui {
  protected:
    // Static, because on_change is a plain function with no object; inline, so no separate
    // definition is needed.
    static inline int changes = 0;
    static inline std::vector<int> hot_while_stepping;
    static void changed() {
        ++changes;
        // Records 1 when either arrow's sample pixel is in hot at the moment the value changes,
        // showing that the arrow is lit during its step.
        hot_while_stepping.push_back(at(117, 191) == ui_hot || at(13, 191) == ui_hot);
    }
    int16_t value = 0;
    // Values run from 0 to 9, while the knob text shows the value plus shown_offset, so 0 reads
    // "1" and 9 reads "10".
    SliderState state = {.low = 0, .high = 9, .value_of = &value, .shown_offset = 1, .on_change = changed};
    // The slider spans columns 11 to 126 and rows 186 to 196. The arrow boxes take columns 11 to
    // 22 and 115 to 126, and the knob moves between them.
    Widget slider = {
        .x = 11, .y = 186, .w = 115, .h = 10, .data = &state, .draw = slider_draw, .on_click = slider_click};

    void SetUp() override {
        Ui::SetUp();
        changes = 0;
        hot_while_stepping.clear();
    }
};

// Knob x steps 24, 59 and 101 for values 0, 4 and 9. The width grows from 8 to 12 as the text
// grows from "1" to "10", and with a single value the knob spans 24 to 113.
TEST_F(Slider, TheKnobHoldsTheValueAndSitsOnTheTrackByIt) {
    struct Case {
        int16_t low, high, value;
        int x, w;
        const char* text;
    };
    const Case cases[] = {
        {0, 9, 0, 24, 8, "1"},     {0, 9, 4, 59, 9, "5"}, {0, 9, 9, 101, 12, "10"},
        {0, 9, 20, 101, 12, "21"},  // beyond the bounds: placed at the end, the number as it is
        {0, 0, 0, 24, 89, "1"},     // one value: the knob fills the track
    };
    for (const Case& c : cases) {
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        state.low = c.low;
        state.high = c.high;
        value = c.value;
        // Drawing the widget also sets slider_knob and slider_knob_text, which the checks below
        // read.
        draw_widget(&slider);
        EXPECT_EQ(slider_knob.x, c.x) << c.value;
        EXPECT_EQ(slider_knob.y, 188);
        EXPECT_EQ(slider_knob.w, c.w) << c.value;
        EXPECT_EQ(slider_knob.h, 6);
        EXPECT_STREQ(slider_knob_text, c.text);
        // The knob's outline is ink at its top-left and bottom-right corners, with face just
        // outside on either side.
        EXPECT_EQ(at(c.x, 188), kInk) << c.value;
        EXPECT_EQ(at(c.x + c.w, 194), kInk) << c.value;
        EXPECT_EQ(at(c.x - 1, 190), kFace) << c.value;
        EXPECT_EQ(at(c.x + c.w + 1, 190), kFace) << c.value;
    }
    const std::map<char, int> legend = {{'e', kEdge}, {'f', kFace}, {'i', kInk}};
    // Taken after the loop, so the arrows are checked as drawn with the last row's bounds.
    expect_picture(
        11, 186,
        {"eeeeeeeeeeee", "effffffffffe", "effffifffffe", "efffiffffffe", "effiiffffffe", "efiiiiiiiife",
         "effiiffffffe", "efffiffffffe", "effffifffffe", "effffffffffe", "eeeeeeeeeeee"},
        legend, "left arrow box");
    expect_picture(
        115, 186,
        {"eeeeeeeeeeee", "effffffffffe", "efffffiffffe", "effffffifffe", "effffffiiffe", "efiiiiiiiife",
         "effffffiiffe", "effffffifffe", "efffffiffffe", "effffffffffe", "eeeeeeeeeeee"},
        legend, "right arrow box");
}

TEST_F(Slider, ThePointersColumnGivesAValueOnTheTrack) {
    // Columns 23 and below clamp to 0 and columns 112 and above to 9; column 68 lies about halfway
    // along and gives 4.
    const std::pair<int, int> cases[] = {{0, 0}, {23, 0}, {24, 0}, {68, 4}, {112, 9}, {113, 9}, {319, 9}};
    for (const auto& [column, expected] : cases) {
        point(column, 190);
        EXPECT_EQ(slider_value_at_pointer(&slider), expected) << column;
    }
}

// The press at column 30 lands on the knob for value 0. Moving 38 then 88 pixels right from the
// device's start brings the pointer to 68, giving value 4, and then to 118, clamped to 9, so
// on_change runs twice.
TEST_F(Slider, DraggingTheKnobFollowsThePointerUntilTheButtonIsUp) {
    slider_draw(&slider);
    point(30, 190);
    hl::press(1);
    hl::move(160 + 38, 100);  // the device starts at the centre: 38 pixels right
    hl::move(160 + 88, 100);
    hl::release(1);
    // The press is read now so that buttons shows the left button down before the slider takes
    // over. The moves and the release are left for the drag loop.
    poll_once();
    ASSERT_EQ(buttons, 1);
    dispatch_click(&slider);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(changes, 2) << "at 4, then at 9";
    EXPECT_EQ(at(101, 188), kInk) << "the knob at the end";
    EXPECT_EQ(at(59, 190), kFace) << "the knob erased where it was";
}

TEST_F(Slider, TheArrowsStepOnceForAQuickClickAndFlagTheEnds) {
    struct Case {
        int16_t value;
        int column;
        int16_t expected;
        uint8_t upper, lower;
    };
    // Column 120 is the right arrow and column 15 the left one. At an end the value stays put, yet
    // on_change still runs once and the matching end flag is set.
    const Case cases[] = {
        {0, 120, 1, 0, 0},
        {9, 120, 9, 1, 0},
        {5, 15, 4, 0, 0},
        {0, 15, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // SetUp and TearDown wrap every row, so the counters, clock and screen are fresh for each
        // one.
        SetUp();
        value = c.value;
        slider_draw(&slider);
        point(c.column, 190);
        hl::press(1);
        hl::release(1);
        poll_once();
        slider_click(&slider);
        EXPECT_EQ(value, c.expected) << c.value << " at " << c.column;
        EXPECT_EQ(slider_upper_end, c.upper) << c.value << " at " << c.column;
        EXPECT_EQ(slider_lower_end, c.lower) << c.value << " at " << c.column;
        EXPECT_EQ(changes, 1) << c.value << " at " << c.column;
        EXPECT_EQ(hot_while_stepping, std::vector<int>{1}) << "the arrow lit while it steps";
        EXPECT_EQ(at(117, 191), kInk) << "the arrows back in ink";
        EXPECT_EQ(at(13, 191), kInk) << "the arrows back in ink";
        TearDown();
    }
}

TEST_F(Slider, AHeldArrowRepeatsAfterFortyTicks) {
    slider_draw(&slider);
    point(120, 190);
    hl::press(1);
    // The first step comes at the press and the second once the button has been held for 40 ticks,
    // so the value goes from 0 to 2.
    hl::wait(640);  // 45 ticks: the step at once and the one at 40 ticks
    hl::release(1);
    poll_once();
    slider_click(&slider);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(changes, 2);
}

TEST_F(Slider, NothingHappensWithoutAMouseOrWithOneValue) {
    // Without a mouse the click is ignored, even with the button state set by hand over the right
    // arrow.
    have_mouse = 0;
    point(120, 190);
    buttons = 1;
    slider_click(&slider);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(changed_pixels(), 0);

    have_mouse = 1;
    buttons = 0;
    // With low and high both 0 there is one value, and dragging the knob 60 pixels must neither
    // change it nor call on_change.
    state.high = 0;
    slider_draw(&slider);
    point(30, 190);
    hl::press(1);
    hl::move(160 + 60, 100);
    hl::release(1);
    poll_once();
    slider_click(&slider);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace ui_test

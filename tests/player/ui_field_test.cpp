// Text fields and scrolling lists: the field's editing keys, clicks and
// scrolling, its previous value and the label swap, its look against
// hand-drawn pictures; the list's knob, paging, arrows, dragging and
// picking, with scripted input on the headless back end's virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/key_words.h"
#include "player/ui/field.h"
#include "ui_fixture.h"

using namespace player;

namespace ui_test {
namespace {

// A field as the file selector's File field: 15 cells shown.
class Field : public Ui {
  protected:
    // Room for a capacity of 80 characters plus the terminating zero; start_with zeroes it before
    // each new start.
    std::array<char, 81> text{};
    // Receives the value the field held before the last set or edit, and what the label swap
    // brings back.
    std::array<char, 81> previous{};
    // Rebuilt in SetUp, so each case starts with a fresh cursor, first cell and length.
    TextField data;
    Widget field;

    // The editing test calls this again for each case, so it has to rebuild everything a case can
    // change.
    void SetUp() override {
        Ui::SetUp();
        // The whole TextField is replaced here, so the buffer pointers below must be set again
        // after it.
        data = TextField{2, 2, 15, 80};
        data.text = text.data();
        data.previous = previous.data();
        // The field spans x 219..313 and y 128..140. Its text starts at x 221 in 6-pixel cells,
        // and 15 cells end at 311, inside the right border.
        field.x = 219;
        field.y = 128;
        field.w = 94;
        field.h = 12;
        field.data = &data;
        field.draw = text_field_draw;
        // The scripted device starts at the centre; so does the pointer,
        // and the moves of a script place it where they say.
        point(160, 100);
    }
    // Clears the pump hook first, because the hooks set in tests capture locals by reference that
    // end with the test.
    void TearDown() override {
        hl::on_pump({});
        Ui::TearDown();
    }
    // Zeroes the buffer so no characters of an earlier case remain past the new terminator. The
    // set must be accepted (1), or the case would start from the old text.
    void start_with(const char* t, int capacity = 80) {
        data.capacity = static_cast<int16_t>(capacity);
        text.fill('\0');
        ASSERT_EQ(text_field_set(t, &data), 1);
        draw_widget(&field);
    }
};

// The cursor and first cell are character indexes. For example, with 20 characters, Down puts the
// cursor at 20 and the first cell at 20 - 15 + 1 = 6, so the cell after the last character is the
// fifteenth shown. Fifteen Lefts from there bring the cursor to 5, and the view follows so that 5
// is the first cell.
TEST_F(Field, EditingKeysChangeTheTextTheCursorAndTheFirstCellShown) {
    struct Case {
        const char* start;
        int capacity;
        std::vector<uint16_t> keys;  // typed characters are given as text below
        const char* typed;
        const char* text;
        int cursor, first;
    };
    const Case cases[] = {
        // The cell after the last character stays in view.
        {"", 80, {}, "abcdefghijklmno", "ABCDEFGHIJKLMNO", 15, 1},
        {"ABCDEFGHIJKLMNO", 80, {pc::kKeyUp}, "", "ABCDEFGHIJKLMNO", 0, 0},
        {"ABCDEFGHIJKLMNOPQRST", 80, {pc::kKeyDown}, "", "ABCDEFGHIJKLMNOPQRST", 20, 6},
        {"ABCDEFGHIJKLMNOPQRST", 80, {pc::kKeyRight}, "", "ABCDEFGHIJKLMNOPQRST", 15, 1},
        {"ABCDEFGHIJKLMNOPQRST",
         80,
         {pc::kKeyDown, pc::kKeyUp, pc::kKeyRight},
         "",
         "ABCDEFGHIJKLMNOPQRST",
         1,
         0},
        {"ABCDEFGHIJKLMNOPQRST", 80, {pc::kKeyDown, pc::kKeyLeft}, "", "ABCDEFGHIJKLMNOPQRST", 19, 6},
        {"AB", 80, {pc::kKeyRight}, "", "AB", 2, 0},
        {"ACD", 80, {pc::kKeyLeft, pc::kKeyLeft}, "b", "ABCD", 2, 0},
        {"ABC", 80, {pc::kKeyLeft, pc::kKeyLeft, pc::kKeyBackspace}, "", "BC", 0, 0},
        {"ABC", 80, {pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyBackspace}, "", "ABC", 0, 0},
        {"ABC", 80, {pc::kKeyDelete}, "", "AB", 2, 0},  // after the last: removes the last
        {"ABC", 80, {pc::kKeyUp, pc::kKeyDelete}, "", "BC", 0, 0},
        {"", 80, {pc::kKeyDelete, pc::kKeyBackspace}, "", "", 0, 0},
        {"ABCDEFGHIJKLMNOPQRST", 80, {pc::kKeyDown, pc::kKeyBackspace}, "", "ABCDEFGHIJKLMNOPQRS", 19, 6},
        {"ABCDEFGHIJKLMNOPQRST",
         80,
         {pc::kKeyDown, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft,
          pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft, pc::kKeyLeft,
          pc::kKeyLeft, pc::kKeyLeft},
         "",
         "ABCDEFGHIJKLMNOPQRST",
         5,
         5},
        {"ABCDEFGHIJKLMNOPQRST",
         80,
         {pc::kKeyDown, pc::kKeyUp, pc::kKeyDown},
         "",
         "ABCDEFGHIJKLMNOPQRST",
         20,
         6},
        {"ABC", 80, {pc::kKeyEscape}, "x", "X", 1, 0},  // empties at once and keeps editing
        {"ABCDE", 5, {}, "f", "ABCDE", 5, 0},           // a full field ignores characters
        {"", 80, {}, "demo.fli", "DEMO.FLI", 8, 0},
        {"AB", 80, {0x3B00}, "", "AB", 2, 0},  // other extended keys do nothing
    };
    // One TEST_F runs every case, so SetUp and TearDown are called by hand around each; the
    // framework's own calls still bracket the whole test.
    for (const Case& c : cases) {
        // Names the failing case by its start text and typed text.
        SCOPED_TRACE(std::string("from \"") + c.start + "\" typing \"" + c.typed + "\"");
        SetUp();
        start_with(c.start, c.capacity);
        // Cursor keys go in before the typed characters, so typing inserts at the moved cursor:
        // "ACD" with two Lefts and "b" becomes "ABCD", stored in capitals.
        for (uint16_t k : c.keys) hl::key(k);
        hl::type(c.typed);
        // Every case ends with Enter, so text_edit returns 1 and leaves Enter in key_code.
        hl::key(pc::kKeyEnter);
        EXPECT_EQ(text_edit(&field), 1);
        EXPECT_EQ(key_code, pc::kKeyEnter);
        EXPECT_STREQ(text.data(), c.text);
        // The stored length must follow the text through inserts and deletions.
        EXPECT_EQ(data.length, static_cast<int>(std::string(c.text).size()));
        EXPECT_EQ(data.cursor, c.cursor);
        EXPECT_EQ(data.first, c.first);
        EXPECT_STREQ(previous.data(), c.start) << "the value before the edit";
        TearDown();
    }
}

// The field only says that Tab ended it; the field's owner decides what
// Tab moves on to.
TEST_F(Field, TabAndEnterEachEndTheEditAndSayWhichEndedIt) {
    // The text is never changed inside the loop, so each key is checked against the same "ABC".
    // The second Tab shows that Tab still ends the edit after an Enter.
    start_with("ABC");
    const struct {
        uint16_t key;
        EditEnd end;
    } cases[] = {{pc::kKeyTab, EditEnd::Tab}, {pc::kKeyEnter, EditEnd::Enter}, {pc::kKeyTab, EditEnd::Tab}};
    for (const auto& c : cases) {
        // Queues the key for edit_field, then again for text_edit; each call takes one key.
        hl::key(c.key);
        EXPECT_EQ(edit_field(&field), c.end) << std::hex << c.key;
        EXPECT_EQ(key_code, c.key) << "the key that ended it is left in key_code";
        hl::key(c.key);
        EXPECT_EQ(text_edit(&field), 1) << "1 for Tab as for Enter";
        EXPECT_STREQ(text.data(), "ABC");
    }
}

// A click at x 250 is (250 - 221) / 6 = 4 cells in, so the cursor goes before the fifth character.
TEST_F(Field, APressInsidePlacesTheCursorAndOneOutsideEndsTheEditForTheCaller) {
    start_with("ABCDEFGHIJKLMNOPQRST");
    const int text_x = 219 + 2;
    hl::click(text_x + 6 * 4 + 5, 134);  // in the fifth cell
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(text_edit(&field), 1);
    EXPECT_EQ(data.cursor, 4);

    start_with("ABC");
    // x 281 is cell 10, past the three characters, so the cursor stops at the length, 3.
    hl::click(text_x + 6 * 10, 134);  // right of the text: after the last character
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(text_edit(&field), 1);
    EXPECT_EQ(data.cursor, 3);

    start_with("ABCDEFGHIJKLMNOPQRST");
    // Down scrolls to first cell 6. The border click at 313 is limited to the last visible cell, 6
    // + 14 = 20, which is also the length.
    hl::key(pc::kKeyDown);
    hl::click(313, 134);  // the right border: at most the last visible cell
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(text_edit(&field), 1);
    EXPECT_EQ(data.cursor, 20) << "and at most the length";
    EXPECT_EQ(data.first, 6);

    start_with("ABC");
    // (100, 50) is outside the field, so text_edit returns 0 and sets repost instead of handling
    // the press.
    hl::click(100, 50);
    EXPECT_EQ(text_edit(&field), 0);
    EXPECT_EQ(repost, 1) << "the press is left for the caller's loop";
    // The reposted press is read back by the next poll, with its button and position intact.
    input_poll();
    EXPECT_EQ(buttons & 1, 1);
    EXPECT_EQ(pointer_x, 100);
}

// The field shrinks to 3 cells at (10, 10). The expected pictures are 21 x 13 for a width of 20
// and a height of 12, so the drawing covers both end columns and both end rows.
TEST_F(Field, TheFieldIsDrawnWithItsCursorBarAndEditedWithABlockCursor) {
    field.x = 10;
    field.y = 10;
    field.w = 20;
    data.visible = 3;
    start_with("");
    // F face, E edge, I ink.
    std::vector<std::string> drawn = {
        "EEEEEEEEEEEEEEEEEEEEE", "EFFFFFFFFFFFFFFFFFFFE", "EFIFFFFFFFFFFFFFFFFFE", "EFIFFFFFFFFFFFFFFFFFE",
        "EFIFFFFFFFFFFFFFFFFFE", "EFIFFFFFFFFFFFFFFFFFE", "EFIFFFFFFFFFFFFFFFFFE", "EFIFFFFFFFFFFFFFFFFFE",
        "EFIFFFFFFFFFFFFFFFFFE", "EFIFFFFFFFFFFFFFFFFFE", "EFIFFFFFFFFFFFFFFFFFE", "EFFFFFFFFFFFFFFFFFFFE",
        "EEEEEEEEEEEEEEEEEEEEE"};
    const std::map<char, int> legend = {{'E', kEdge}, {'F', kFace}, {'I', kInk}};
    expect_picture(10, 10, drawn, legend, "the field at rest");

    // Copies the screen at the first pump only, that is, while text_edit waits for Enter, to catch
    // the block cursor before the edit ends.
    std::vector<uint8_t> waiting;
    hl::on_pump([&waiting] {
        if (waiting.empty()) waiting.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    });
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(text_edit(&field), 1);
    // Clears the hook before waiting is read, so no later pump can change the copy.
    hl::on_pump({});
    ASSERT_FALSE(waiting.empty());
    const std::vector<std::string> editing = {
        "EEEEEEEEEEEEEEEEEEEEE", "EFFFFFFFFFFFFFFFFFFFE", "EFIIIIIFFFFFFFFFFFFFE", "EFIIIIIFFFFFFFFFFFFFE",
        "EFIIIIIFFFFFFFFFFFFFE", "EFIIIIIFFFFFFFFFFFFFE", "EFIIIIIFFFFFFFFFFFFFE", "EFIIIIIFFFFFFFFFFFFFE",
        "EFIIIIIFFFFFFFFFFFFFE", "EFIIIIIFFFFFFFFFFFFFE", "EFFFFFFFFFFFFFFFFFFFE", "EFFFFFFFFFFFFFFFFFFFE",
        "EEEEEEEEEEEEEEEEEEEEE"};
    // expect_picture reads the live screen, so the screen after the edit is saved, the waiting
    // copy is pasted in to be checked, and then the saved screen is restored.
    std::vector<uint8_t> after(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    std::copy(waiting.begin(), waiting.end(), vga_screen.pixels);
    expect_picture(10, 10, editing, legend, "the block while waiting, the bar erased");
    std::copy(after.begin(), after.end(), vga_screen.pixels);
    expect_picture(10, 10, drawn, legend, "the bar back after the edit");
}

// The two extra arguments give the ink and the erase colour. After Escape, everything inside the
// border but the bar and the blank cell must show kLit.
TEST_F(Field, EscapeBlanksTheInsideInTheEraseColour) {
    start_with("ABCDEFG");
    hl::key(pc::kKeyEscape);
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(text_edit(&field, kInk, kLit), 1);
    EXPECT_STREQ(text.data(), "");
    // The inside is the erase colour but for the blank cell and the bar.
    EXPECT_EQ(at(219 + 60, 134), kLit);
    // Just inside the top-left corner of the border.
    EXPECT_EQ(at(219 + 1, 129), kLit);
    EXPECT_EQ(at(219 + 2, 134), kInk) << "the bar";
    EXPECT_EQ(at(219 + 4, 134), kFace) << "the blank cell";
}

// The label spans x 185..219 and ends where the field begins. Typing "er" after "OLD" gives
// "OLDER", in capitals.
TEST_F(Field, TheLabelSwapBringsBackTheValueBeforeTheLastEdit) {
    char label_text[] = "File:";
    Widget label;
    label.x = 185;
    label.y = 128;
    label.w = 34;
    label.h = 12;
    label.data = label_text;
    label.draw = draw_label;
    draw_widget(&label);
    start_with("OLD");
    hl::type("er");
    hl::key(pc::kKeyEnter);
    ASSERT_EQ(text_edit(&field), 1);
    ASSERT_STREQ(text.data(), "OLDER");

    // Counts the kHot pixels on the whole screen; the swap draws the pressed label in that colour.
    const auto hot_pixels = [] {
        return std::count(vga_screen.pixels, vga_screen.pixels + kScreenBytes, kHot);
    };
    long hot_while_waiting = 0;
    // Keeps the highest count seen at any pump, since the pressed look only lasts while the swap
    // waits.
    hl::on_pump([&] { hot_while_waiting = std::max(hot_while_waiting, hot_pixels()); });
    const uint32_t before = ticks();
    text_field_swap(&label, &field);
    hl::on_pump({});
    // The swap waits at least 2 ticks of the virtual clock.
    EXPECT_GE(ticks() - before, 2u);
    EXPECT_GT(hot_while_waiting, 0) << "the label pressed while the swap is shown";
    EXPECT_EQ(hot_pixels(), 0) << "and drawn normally after it";
    // The swap exchanges the text and the previous value and puts the cursor at the end (3).
    // Swapping again restores "OLDER".
    EXPECT_STREQ(text.data(), "OLD");
    EXPECT_STREQ(previous.data(), "OLDER");
    EXPECT_EQ(data.length, 3);
    EXPECT_EQ(data.cursor, 3);

    text_field_swap(&label, &field);
    EXPECT_STREQ(text.data(), "OLDER");
}

// With a capacity of 8, the 11-character name is refused (0) and the text is left as it was.
// "Demo.fli" is exactly 8 characters and fits.
TEST_F(Field, ANameIsSetWholeOrNotAtAll) {
    start_with("KEPT", 8);
    EXPECT_EQ(text_field_set("toolong.fli", &data), 0);
    EXPECT_STREQ(text.data(), "KEPT");
    EXPECT_EQ(text_field_set("Demo.fli", &data), 1);
    EXPECT_STREQ(text.data(), "Demo.fli") << "kept as the host spells it";
    EXPECT_STREQ(previous.data(), "KEPT");
    EXPECT_EQ(data.cursor, 8);
}

// Both spellings must draw the same pixels, while the buffer keeps the given case.
TEST_F(Field, ATextIsShownInCapitalsWhateverItsSpelling) {
    const auto screen = [] {
        return std::vector<uint8_t>(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    };
    start_with("DEMO.FLI");
    const std::vector<uint8_t> capitals = screen();
    start_with("Demo.fli");
    EXPECT_EQ(screen(), capitals);
    EXPECT_STREQ(text.data(), "Demo.fli");
}

// ---- Lists ----

class List : public Ui {
  protected:
    // Owns the strings that the nodes point into; link must run again whenever names changes.
    std::vector<std::string> names;
    // The next pointers address other elements, so the vector must not be resized after link.
    std::vector<NameNode> nodes;
    // Shared by the bar and the view through their data pointers, so scrolling one moves both.
    ScrollState state;
    Widget bar, view;

    // Bar inner height is 54 - 2 = 52. The view's rows start at y 117, 8 pixels apart, and 10 of
    // them fill y 117..196.
    void SetUp() override {
        Ui::SetUp();
        bar.x = 3;
        bar.y = 129;
        bar.w = 14;
        bar.h = 54;
        bar.data = &state;
        bar.draw = scroll_bar_draw;
        view.x = 20;
        view.y = 115;
        view.w = 74;
        view.h = 82;
        view.data = &state;
        view.draw = list_draw;
        point(160, 100);
    }
    void TearDown() override {
        hl::on_pump({});
        Ui::TearDown();
    }
    void make(int count, int top = 0) {
        names.clear();
        for (int i = 0; i < count; ++i) names.push_back("N" + std::to_string(i));
        link(top);
    }
    // top is set before list_setup so that setup can limit it: 25 names from top 20 keep top 15,
    // that is, 25 - 10.
    void link(int top) {
        nodes.assign(names.size(), NameNode{});
        for (size_t i = 0; i < names.size(); ++i) {
            nodes[i].name = names[i].data();
            nodes[i].next = i + 1 < names.size() ? &nodes[i + 1] : nullptr;
        }
        state = ScrollState{};
        state.top = static_cast<int16_t>(top);
        // The 10 is the number of rows shown; an empty list passes a null head.
        list_setup(&state, nodes.empty() ? nullptr : nodes.data(), &bar, &view, 10, list_redraw_state);
        draw_widget(&view);
        draw_widget(&bar);
    }
    // Simulates a key routed to the bar. key_hit is cleared afterwards so the key does not reach
    // later calls.
    void key(uint16_t word) {
        key_hit = 1;
        key_code = word;
        scroll_bar_click(&bar);
        key_hit = 0;
    }
};

// Knob height is 52 x 10 / 25 = 20, leaving 32 of travel. Top 8 places it at 1 + (32 x 8 + 7) / 15
// = 18, the 7 being half of the largest top, 15, for rounding. With 100 names, 5.2 is raised to 8,
// and top 45 gives 1 + (44 x 45 + 45) / 90 = 23.
TEST_F(List, TheKnobIsSizedByTheShareOfEntriesShownAndPlacedByTop) {
    struct Case {
        int count, top;
        int knob_h, knob_y, kept_top;
    };
    const Case cases[] = {
        {25, 0, 20, 1, 0}, {25, 15, 20, 33, 15}, {25, 8, 20, 18, 8}, {25, 20, 20, 33, 15},
        {5, 3, 52, 1, 0},  {0, 0, 0, 1, 0},      {10, 0, 52, 1, 0},  {100, 45, 8, 23, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " names from " + std::to_string(c.top));
        make(c.count, c.top);
        EXPECT_EQ(state.count, c.count);
        EXPECT_EQ(state.knob_h, c.knob_h);
        EXPECT_EQ(state.knob_y, c.knob_y);
        EXPECT_EQ(state.top, c.kept_top);
    }
}

TEST_F(List, PageKeysAndArrowsScrollWithinTheEntries) {
    struct Case {
        int count, top;
        std::vector<uint16_t> keys;  // PgUp, PgDn on the bar; Up, Down on the arrows
        int expected;
    };
    const Case cases[] = {
        {25, 10, {pc::kKeyPageDown}, 15}, {25, 15, {pc::kKeyPageUp}, 5},
        {25, 3, {pc::kKeyPageUp}, 0},     {25, 0, {pc::kKeyPageDown, pc::kKeyPageDown, pc::kKeyPageDown}, 15},
        {25, 0, {pc::kKeyDown}, 1},       {25, 15, {pc::kKeyDown}, 15},
        {25, 0, {pc::kKeyUp}, 0},         {25, 5, {pc::kKeyUp, pc::kKeyUp}, 3},
        {5, 0, {pc::kKeyPageDown}, 0},    {10, 0, {pc::kKeyPageDown, pc::kKeyDown}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " names from " + std::to_string(c.top));
        make(c.count, c.top);
        for (uint16_t k : c.keys) {
            // Arrow widgets sit above the bar (y 115) and below it (y 185).
            if (k == pc::kKeyUp || k == pc::kKeyDown) {
                // A key press on an arrow: no button is held, one step.
                Widget arrow;
                arrow.x = 3;
                arrow.y = k == pc::kKeyUp ? 115 : 185;
                arrow.w = 14;
                arrow.h = 12;
                arrow.draw = draw_icon_button;
                key_hit = 1;
                key_code = k;
                (k == pc::kKeyUp ? list_step_up : list_step_down)(&arrow);
            } else {
                key(k);
            }
        }
        EXPECT_EQ(state.top, c.expected);
    }
}

TEST_F(List, TheBarIsItsEdgeColourWithTheKnobInInk) {
    make(3, 1);
    bar.x = 40;
    bar.y = 20;
    bar.w = 3;
    bar.h = 11;
    state.top = 1;
    // Set up again after moving the bar, so the knob is computed for the new size.
    list_setup(&state, nodes.data(), &bar, &view, 2, list_redraw_state);
    // Inner height 9: the knob is at least 8 high, travel 1, top 1 of 1.
    EXPECT_EQ(state.knob_h, 8);
    EXPECT_EQ(state.knob_y, 2);
    scroll_bar_draw(&bar);
    expect_picture(
        40, 20,
        {"EEEE", "EEEE", "EIIE", "EIIE", "EIIE", "EIIE", "EIIE", "EIIE", "EIIE", "EIIE", "EIIE", "EEEE"},
        {{'E', kEdge}, {'I', kInk}}, "a bar of 4 x 12 with its knob at the bottom");
}

TEST_F(List, ClicksBesideTheKnobPageAndDraggingItFollowsThePointer) {
    make(25, 0);
    // The knob covers rows 130..150 of the bar.
    hl::click(10, 170);
    wait_click_or_key();
    scroll_bar_click(&bar);
    EXPECT_EQ(state.top, 10) << "below the knob: a page down";
    EXPECT_EQ(state.knob_y, 1 + (32 * 10 + 7) / 15);

    // The knob is now at 151..171, so 131 is above it and pages back to 0.
    hl::click(10, 131);
    wait_click_or_key();
    scroll_bar_click(&bar);
    EXPECT_EQ(state.top, 0) << "above the knob: a page up";

    make(25, 0);
    // 140 is on the knob; the drag of 13 rows follows the formula in the comment below.
    hl::move(10, 140);
    hl::press(1);
    hl::move(10, 153);  // 13 rows: (25 x 13 + 16) / 32 = 10
    hl::release(1);
    wait_click_or_key();
    scroll_bar_click(&bar);
    EXPECT_EQ(state.top, 10);
    // The bar is redrawn at the new knob row.
    EXPECT_EQ(at(10, 129 + state.knob_y), kInk) << "the knob drawn where it went";

    make(5, 0);
    hl::click(10, 170);
    wait_click_or_key();
    scroll_bar_click(&bar);
    EXPECT_EQ(state.top, 0) << "a short list: the bar does not react";
}

TEST_F(List, APickNamesTheEntryUnderThePointerAndFlashesItsRow) {
    make(25, 5);
    int flashed = -1;
    // Samples the clicked row's band once, at the first pump with the button down.
    hl::on_pump([&flashed] {
        if (flashed < 0 && (buttons & 1)) flashed = at(90, 117 + 8 * 2);
    });
    // Row 2 from top 5 is entry 7, so "N7".
    hl::click(50, 117 + 8 * 2 + 3);
    wait_click_or_key();
    const NameNode* n = list_pick(&view);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name, "N7");
    EXPECT_EQ(flashed, kInk) << "the row's band turned while the button is down";
    EXPECT_EQ(at(90, 117 + 8 * 2), kFace) << "and back after it";

    const struct {
        int y;
        const char* name;
    } cases[] = {{115, "N5"}, {117, "N5"}, {124, "N5"}, {125, "N6"}, {196, "N14"}, {197, "N14"}};
    for (const auto& c : cases) {
        point(50, c.y);
        // Picks with no button held, so only the pointer position counts.
        buttons = 0;
        const NameNode* p = list_pick(&view);
        ASSERT_NE(p, nullptr) << c.y;
        EXPECT_STREQ(p->name, c.name) << "row " << c.y << ": the bottom border names the last row shown";
    }

    make(3, 0);
    // Row 3 of a 3-entry list holds no entry.
    point(50, 117 + 8 * 3 + 1);
    EXPECT_EQ(list_pick(&view), nullptr) << "below the last entry";
}

TEST_F(List, NamesAreDrawnInCapitalsCutToTheListsColumnAndKeptAsTheyAre) {
    names = {"animation_of_a_long_walk.fli", "\\a_long_directory_name", "short.fli"};
    link(0);
    // Counts ink pixels between columns x0..x1 on one 8-pixel row.
    const auto ink_in = [](int x0, int x1, int row) {
        int n = 0;
        for (int y = 117 + 8 * row; y < 125 + 8 * row; ++y)
            for (int x = x0; x <= x1; ++x) n += at(x, y) == kInk;
        return n;
    };
    // Cells are 6 pixels from x 22, so twelve cells fill 22..93.
    EXPECT_GT(ink_in(22, 87, 0), 0);
    EXPECT_EQ(ink_in(88, 93, 0) > 0, true) << "the twelfth cell";
    EXPECT_EQ(ink_in(95, 110, 0), 0) << "nothing past the twelfth cell";
    // With the backslash ahead of them, the twelve cells run on to 94..99.
    EXPECT_GT(ink_in(94, 99, 1), 0) << "a directory's backslash goes ahead of its twelve cells";
    EXPECT_EQ(ink_in(100, 110, 1), 0);
    EXPECT_STREQ(nodes[0].name, "animation_of_a_long_walk.fli") << "the name itself unchanged";
    // Drawing the capitalised names must give exactly these pixels.
    const std::vector<uint8_t> mixed(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    names = {"ANIMATION_OF_A_LONG_WALK.FLI", "\\A_LONG_DIRECTORY_NAME", "SHORT.FLI"};
    link(0);
    EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), vga_screen.pixels)) << "shown in capitals";
    // Corners of the outline: 20 + 74 = 94 and 115 + 82 = 197, so the view's outline covers its
    // end column and end row.
    EXPECT_EQ(at(20, 115), kEdge);
    EXPECT_EQ(at(94, 197), kEdge) << "the outline";
}

}  // namespace
}  // namespace ui_test

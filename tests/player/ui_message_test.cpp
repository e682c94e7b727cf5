// Message boxes and yes/no questions: boxes at their coordinates against
// hand-drawn pictures, the pixels under them put back, the keys and clicks
// that end them, and the start-up notices they show, with scripted input on
// the headless back end.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc/display.h"
#include "pc/key_words.h"
#include "player/core/gif_load.h"
#include "player/core/machine.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"
#include "player/core/reports.h"
#include "player/core/startup.h"
#include "player/ui/message.h"
#include "support/scratch_dir.h"
#include "ui_fixture.h"

using namespace player;

namespace ui_test {
namespace {

// Returns a run of n 'f' characters, which the legend maps to the face colour; es does the same
// with 'e' for the edge, keeping the hand-drawn rows short.
std::string fs(int n) { return std::string(static_cast<size_t>(n), 'f'); }
std::string es(int n) { return std::string(static_cast<size_t>(n), 'e'); }

// A heap hook that fails every request, so a box cannot get memory to save the pixels under it.
void* no_memory(std::size_t) { return nullptr; }

// Compares all four corners, so that with show a failing check prints the rectangle actually
// found.
bool same(const Rect& a, const Rect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

std::string show(const Rect& r) {
    return "(" + std::to_string(r.x0) + ", " + std::to_string(r.y0) + ", " + std::to_string(r.x1) + ", " +
           std::to_string(r.y1) + ")";
}

// Texts a test can hand to a box, which turns them to capitals in place.
struct Lines {
    // list holds pointers into the strings of texts, so the box's change to capitals lands in
    // texts, where a test can read it back.
    std::vector<std::string> texts;
    std::vector<char*> list;
    explicit Lines(std::vector<std::string> t) : texts(std::move(t)) {
        for (std::string& s : texts) list.push_back(s.data());
        // The null pointer ends the list; callers of message_box and ask_yes_no here end their
        // arrays the same way.
        list.push_back(nullptr);
    }
    char** data() { return list.data(); }
};

// Heap allocation goes through malloc, a pump hook captures the display the first time a box is
// open, and the pointer is parked at (300, 190), clear of every box.
class Message : public Ui {
  protected:
    // The display as it was at the first poll while a box was open.
    static inline std::vector<uint8_t> shown;
    std::vector<uint8_t> before;

    void SetUp() override {
        Ui::SetUp();
        // The hook is reset here because the looped tests call SetUp again after a case that
        // installed no_memory.
        hooks.set(&PlayerHooks::heap_allocate, std::malloc);
        shown.clear();
        // Runs on every input pump. A non-null box_under means a box is open, so the first pump
        // while it waits captures the picture the user saw, and later pumps keep that first one.
        hl::on_pump([] {
            if (shown.empty() && box_under && vga_screen.pixels)
                shown.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
        });
        // The cursor is drawn while a box waits: keep it clear of every box.
        // The scripted device starts at the centre; the pointer is put there
        // too, so that the script's moves place it where they say.
        point(160, 100);
        hl::move(300, 190);
        // Taking the scripted move here means that pointer_x and pointer_y read 300 and 190 before
        // any test queues its own answer.
        input_poll();
        ASSERT_EQ(pointer_x, 300);
        ASSERT_EQ(pointer_y, 190);
    }
    void TearDown() override {
        // Clears the pump hook so that pumps in later tests cannot write into shown.
        hl::on_pump({});
        hooks.set(&PlayerHooks::heap_allocate, std::malloc);
        Ui::TearDown();
    }
    // A screen where every pixel of a row differs from its neighbours, so
    // that a pixel put back at the wrong place shows.
    void fill_pattern() {
        // The value is (x x 7 + y x 13) mod 251, so (10, 2) holds 96, and neighbours in a row
        // differ by 7.
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                vga_screen.pixels[y * kScreenWidth + x] = static_cast<uint8_t>((x * 7 + y * 13) % 251);
        before.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    }
    // This holds only if every pixel equals the copy fill_pattern took, so a restore shifted by
    // even one pixel fails.
    bool restored() const { return std::equal(before.begin(), before.end(), vga_screen.pixels); }
    // The picture shown while the box was open, on the display, for
    // expect_picture.
    static void load_shown() {
        // An ASSERT here returns from load_shown only; the size check confirms that the pump hook
        // captured a whole screen.
        ASSERT_EQ(shown.size(), static_cast<size_t>(kScreenBytes)) << "no box was seen open";
        // The capture is copied back onto the display because expect_picture and at both read
        // vga_screen.
        std::copy(shown.begin(), shown.end(), vga_screen.pixels);
    }
    std::map<char, int> legend() const { return {{'e', ui_edge}, {'f', ui_face}, {'#', ui_ink}}; }
    // Pixels of the shown picture that differ from the background outside
    // the rectangle and outside the cursor's block.
    static int shown_outside(int x0, int y0, int x1, int y1) {
        // The rectangle is half-open like box_rect, so x1 and y1 themselves count as outside.
        int n = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const bool in_box = x >= x0 && x < x1 && y >= y0 && y < y1;
                // This is the 16 x 16 block around the parked pointer: 300 - 8 = 292 up to 308,
                // and 190 - 8 = 182 up to 198.
                const bool in_cursor = x >= 292 && x < 308 && y >= 182 && y < 198;
                // kBack is the fixture's background; any other value outside the box and the
                // cursor means something was drawn beyond the box.
                if (!in_box && !in_cursor && shown[static_cast<size_t>(y * kScreenWidth + x)] != kBack) ++n;
            }
        return n;
    }
};

// ---- Layout and drawing ----

TEST_F(Message, OutOfMemoryIsABoxOfOneHundredByFiftyWithItsButtonBelowTheText) {
    // The text sits in a writable array because the box turns it to capitals in place.
    char text[] = "Out of memory!";
    // The key is queued before the call, and the box takes it from the queue while it waits.
    hl::key(pc::kKeyEnter);
    EXPECT_EQ(message_line(text), 1);
    // The box is 14 x 6 + 16 = 100 columns by 50 rows, centred on 320 x 200: 110 + 210 = 320 and
    // 75 + 125 = 200.
    EXPECT_TRUE(same(box_rect, {110, 75, 210, 125})) << show(box_rect);
    EXPECT_EQ(changed_pixels(), 0) << "the pixels under the box put back";
    EXPECT_EQ(box_under, nullptr);
    load_shown();
    EXPECT_EQ(shown_outside(110, 75, 210, 125), 0) << "nothing drawn outside the box";
    // The top-left picture starts one pixel up and left of the box, so its first row and column
    // show what lies just outside the edge at (110, 75); o turns a literal into std::string for
    // the + chain.
    const auto o = [](const char* g) { return std::string(g); };
    // The box's corner, its margin, and the O of the text drawn at (118, 83).
    expect_picture(109, 74,
                   {"...............", "." + es(14), ".e" + fs(13), ".e" + fs(13), ".e" + fs(13),
                    ".e" + fs(13), ".e" + fs(13), ".e" + fs(13), ".e" + fs(13), ".e" + fs(13),
                    ".e" + fs(7) + o("f###f") + "f", ".e" + fs(7) + "#fff#f", ".e" + fs(7) + "#fff#f",
                    ".e" + fs(7) + "#fff#f", ".e" + fs(7) + "f###ff", ".e" + fs(13)},
                   legend(), "top left with the O");
    // The picture starts at (205, 120), so its fifth column and row are the edge at x1 - 1 = 209
    // and y1 - 1 = 124, and its sixth lie just outside the half-open rectangle.
    expect_picture(205, 120, {"ffffe.", "ffffe.", "ffffe.", "ffffe.", "eeeee.", "......"}, legend(),
                   "bottom right");
    // The button's frame at (130, 102) with rounded corners, and the C of its
    // label drawn at (136, 106).
    expect_picture(129, 101,
                   {fs(13), "fff" + es(10), "ffe" + fs(10), "fe" + fs(11), "fe" + fs(11), "fe" + fs(11),
                    "fe" + fs(5) + "f####f", "fe" + fs(5) + "#fffff", "fe" + fs(5) + "#fffff",
                    "fe" + fs(5) + "#fffff", "fe" + fs(5) + "f####f", "fe" + fs(11)},
                   legend(), "button's top left with the C");
    // The diagonal edge pixels in the last rows form the button's rounded corner, seen at its
    // bottom right.
    expect_picture(186, 114, {"fffef", "fffef", "ffeff", "eefff", "fffff"}, legend(),
                   "button's bottom right");
}

// The box is 20 x 6 + 16 = 136 columns wide, with the same 8-pixel margins as the 100-column box
// for 14 characters.
TEST_F(Message, AQuestionHasItsButtonsAtAThirdAndTwoThirdsOnEightPixelColumns) {
    char text[] = "Exit player program?";
    hl::key('y');
    EXPECT_EQ(ask_yes_no_line(text), 1);
    EXPECT_TRUE(same(box_rect, {92, 75, 228, 125})) << show(box_rect);
    // Yes and No are each 36 x 16, and No starts 56 columns after Yes.
    EXPECT_TRUE(same(yes_rect, {112, 102, 148, 118})) << show(yes_rect);
    EXPECT_TRUE(same(no_rect, {168, 102, 204, 118})) << show(no_rect);
    EXPECT_EQ(changed_pixels(), 0);
    load_shown();
    EXPECT_EQ(shown_outside(92, 75, 228, 125), 0);
    // mid and left are the frame column plus the blank face up to where each label's glyphs begin.
    const std::string mid = "fe" + fs(8);
    expect_picture(111, 101,
                   {fs(28), "fff" + es(25), "ffe" + fs(25), "fe" + fs(26), "fe" + fs(26), "fe" + fs(26),
                    mid + "#fff#f#####ff####f", mid + "f#f#ff#fffff#fffff", mid + "ff#fff####fff###ff",
                    mid + "ff#fff#fffffffff#f", mid + "ff#fff#####f####ff", "fe" + fs(26)},
                   legend(), "Yes: frame and label drawn at (121, 106)");
    const std::string left = "fe" + fs(11);
    expect_picture(167, 101,
                   {fs(25), "fff" + es(22), "ffe" + fs(22), "fe" + fs(23), "fe" + fs(23), "fe" + fs(23),
                    left + "#fff#ff###ff", left + "##ff#f#fff#f", left + "#f#f#f#fff#f",
                    left + "#ff##f#fff#f", left + "#fff#ff###ff", "fe" + fs(23)},
                   legend(), "No: frame and label drawn at (180, 106)");
    expect_picture(200, 114, {"fffeff", "fffeff", "ffefff", "eeffff", "ffffff"}, legend(),
                   "No's bottom right");
}

TEST_F(Message, TheBoxGrowsWithItsLinesAndStaysOnTheScreen) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Rect rect;
    };
    // Width is 6 per character plus 16, but never less than twelve characters, so "ok" also gets
    // 88 columns. Height is 41 + 9 per line, so one line takes 50 rows, two take 59 and eight take
    // 113. Each box is centred, with (200 - 113) / 2 rounded down to 43. Fifty characters take 316
    // columns at x 2; sixty are cut to fifty and so match.
    const Case cases[] = {
        {"twelve characters", {"abcdefghijkl"}, {116, 75, 204, 125}},
        {"shorter than twelve", {"ok"}, {116, 75, 204, 125}},
        {"the no-mouse notice", {kNoMouseNotice[0], kNoMouseNotice[1]}, {50, 70, 270, 129}},
        {"eight lines: 41 + 72 rows", {"1", "2", "3", "4", "5", "6", "7", "8"}, {116, 43, 204, 156}},
        {"fifty characters", {std::string(50, 'w')}, {2, 75, 318, 125}},
        {"sixty characters, shown to the fiftieth", {std::string(60, 'w')}, {2, 75, 318, 125}},
    };
    for (const Case& c : cases) {
        // Each case runs the fixture's SetUp and TearDown itself, so shown, the pointer and the
        // heap hook start afresh.
        SetUp();
        Lines lines(c.lines);
        hl::key('x');
        EXPECT_EQ(message_box(lines.data()), 1) << c.name;
        EXPECT_TRUE(same(box_rect, c.rect)) << c.name << ": " << show(box_rect);
        EXPECT_EQ(changed_pixels(), 0) << c.name;
        load_shown();
        const Rect r = c.rect;
        EXPECT_EQ(shown_outside(r.x0, r.y0, r.x1, r.y1), 0) << c.name;
        // The edge is at (x0, y0) and at (x1 - 1, y1 - 1); the pixel one inside the left and
        // bottom edges is face.
        EXPECT_EQ(at(r.x0, r.y0), ui_edge) << c.name;
        EXPECT_EQ(at(r.x1 - 1, r.y1 - 1), ui_edge) << c.name;
        EXPECT_EQ(at(r.x0 + 1, r.y1 - 2), ui_face) << c.name;
        TearDown();
    }
}

TEST_F(Message, TheLastOfFiftyCharactersEndsSixPixelsInsideTheFrame) {
    // Sixty 'i's show from the capitals which characters were drawn: only the first fifty become
    // 'I'.
    Lines lines({std::string(60, 'i')});
    hl::key('x');
    EXPECT_EQ(message_box(lines.data()), 1);
    EXPECT_EQ(lines.texts[0], std::string(50, 'I') + std::string(10, 'i'))
        << "the shown characters in capitals, the rest as they were";
    load_shown();
    // I's middle column on row 84: the fiftieth at 10 + 49 x 6 + 2.
    EXPECT_EQ(at(306, 84), ui_ink);
    // The fiftieth cell spans columns 304 to 309, so from 310 up to the edge at 317 nothing of the
    // ten characters beyond it may appear.
    for (int x = 310; x < 317; ++x) EXPECT_EQ(at(x, 85), ui_face) << x;
}

TEST_F(Message, ABoxTallerThanTheScreenLiesOffItAndTouchesNothing) {
    // Eighteen lines need 41 + 18 x 9 = 203 rows, three more than the screen has.
    std::vector<std::string> many(18, "line");
    Lines lines(many);
    fill_pattern();
    hl::key('x');
    EXPECT_EQ(message_box(lines.data()), 1);
    // 32766 is 65533 / 2, and 65533 is -3 in 16 unsigned bits.
    EXPECT_EQ(box_rect.y0, 32766) << "halved as an unsigned value";
    // On the patterned screen, nothing was drawn and nothing was put back wrongly.
    EXPECT_TRUE(restored());
    EXPECT_EQ(box_under, nullptr);
}

TEST_F(Message, ThePixelsUnderEveryBoxComeBackExactly) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool question;
        std::function<void()> answer;
    };
    // Returns a script that queues the key c only when it is called, after that case's own SetUp.
    const auto key = [](char c) { return [c] { hl::key(static_cast<uint8_t>(c)); }; };
    const Case cases[] = {
        {"one line", {"File truncated!"}, false, key(' ')},
        {"two lines", {"Sorry Motivex can't find:", "A.FLI"}, false, key(' ')},
        {"eight lines", {"a", "b", "c", "d", "e", "f", "g", "h"}, false, key(' ')},
        {"sixty characters", {std::string(60, 'm')}, false, key(' ')},
        {"a question answered by key", {"Exit player program?"}, true, key('n')},
        {"a question answered on Yes",
         {"Exit player program?"},
         true,
         [] {
             // (130, 110) lies inside Yes, which covers 112..148 by 102..118.
             hl::move(130, 110);
             hl::press(1);
             hl::release(1);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        fill_pattern();
        Lines lines(c.lines);
        c.answer();
        // The case's flag picks which kind of box to call with the same lines.
        const int result = c.question ? ask_yes_no(lines.data()) : message_box(lines.data());
        // Only -1 marks failure; a question gives 1 or 0 and a message box gives 1.
        EXPECT_GE(result, 0) << c.name;
        EXPECT_TRUE(restored()) << c.name;
        EXPECT_EQ(box_under, nullptr) << c.name;
        // A capture shows that a pump ran while box_under was set, that is, while the drawn box
        // waited.
        EXPECT_FALSE(shown.empty()) << c.name << ": the box was on the screen while it waited";
        TearDown();
    }
}

TEST_F(Message, TextsAreTurnedToCapitalsInPlace) {
    // Only the letters change; ':' and '.' stay as they are.
    char text[] = "file mangled: a.fli";
    hl::key('x');
    EXPECT_EQ(message_line(text), 1);
    EXPECT_STREQ(text, "FILE MANGLED: A.FLI");
    char question[] = "exit?";
    hl::key('n');
    // 'n' answers no, and the question's text is turned to capitals as well.
    EXPECT_EQ(ask_yes_no_line(question), 0);
    EXPECT_STREQ(question, "EXIT?");
}

// ---- Waiting ----

struct WaitCase {
    const char* name;
    std::function<void()> script;
    int answer;
};

// Returns a script that moves the pointer and then presses and releases one button, the left by
// default.
std::function<void()> click_at(int x, int y, int button = 1) {
    return [x, y, button] {
        hl::move(x, y);
        hl::press(button);
        hl::release(button);
    };
}

// A press alone: its release would be left over, as the box only waits for
// the left button to come up.
std::function<void()> right_press_at(int x, int y) {
    return [x, y] {
        hl::move(x, y);
        hl::press(2);
    };
}

// Queues a first event that must not end the box, followed by the one that should, so the answer
// shows that the first was passed over.
std::function<void()> then(std::function<void()> a, std::function<void()> b) {
    return [a, b] {
        a();
        b();
    };
}

// Queues a full key word, for keys with no character such as Up, or for words given as numbers.
std::function<void()> key(uint16_t word) {
    return [word] { hl::key(word); };
}

TEST_F(Message, AMessageBoxEndsOnAnyKeyOrAnyPressAndReturnsOnceTheLeftButtonIsUp) {
    // Every case returns 1; the cases differ only in which event ends the box.
    const WaitCase cases[] = {
        {"a letter", key('q'), 1},
        {"Enter", key(pc::kKeyEnter), 1},
        {"Escape", key(pc::kKeyEscape), 1},
        {"a key without a character (Up)", key(pc::kKeyUp), 1},
        {"a click on Continue", click_at(150, 110), 1},
        {"a click outside the box", click_at(10, 10), 1},
        {"a right press anywhere", right_press_at(150, 110), 1},
        {"a move alone does not end it", then([] { hl::move(20, 20); }, key('x')), 1},
        {"a held left button",
         [] {
             hl::move(150, 110);
             hl::press(1);
             hl::wait(200);
             hl::release(1);
         },
         1},
    };
    for (const WaitCase& c : cases) {
        SetUp();
        char text[] = "Out of memory!";
        c.script();
        EXPECT_EQ(message_line(text), c.answer) << c.name;
        // An empty queue shows that the box also took a click's release before it returned.
        EXPECT_EQ(hl::pending(), 0u) << c.name << ": ended by the last event, the release taken";
        EXPECT_EQ(buttons & 1, 0) << c.name;
        EXPECT_EQ(changed_pixels(), 0) << c.name;
        TearDown();
    }
}

TEST_F(Message, AQuestionIsAnsweredByYNAClickOnAButtonOrARightPress) {
    // A button counts a click from (x0, y0) through (x1, y1) inclusive: (148, 118) is Yes, but
    // (149, 110) and (180, 101) are not. A right press answers 0 wherever it lands. In each "no
    // answer" case the first event must be ignored and the second one decides.
    const WaitCase cases[] = {
        {"y", key('y'), 1},
        {"Y", key(0x1559), 1},
        {"n", key('n'), 0},
        {"N", key(0x314E), 0},
        {"Enter is no answer", then(key(pc::kKeyEnter), key('n')), 0},
        {"Escape is no answer", then(key(pc::kKeyEscape), key('y')), 1},
        {"space is no answer", then(key(pc::kKeySpace), key('n')), 0},
        {"Up is no answer", then(key(pc::kKeyUp), key('y')), 1},
        {"Yes at its top left", click_at(112, 102), 1},
        {"Yes one beyond its frame", click_at(148, 118), 1},
        {"No at its top left", click_at(168, 102), 0},
        {"No one beyond its frame", click_at(204, 118), 0},
        {"just right of Yes is no answer", then(click_at(149, 110), key('n')), 0},
        {"just above No is no answer", then(click_at(180, 101), key('y')), 1},
        {"between the buttons, then Yes", then(click_at(158, 110), click_at(120, 110)), 1},
        {"outside the box is no answer", then(click_at(10, 10), key('y')), 1},
        {"the text is no answer", then(click_at(100, 84), click_at(180, 110)), 0},
        {"a right press on Yes", right_press_at(120, 110), 0},
        {"a right press outside", right_press_at(10, 10), 0},
    };
    for (const WaitCase& c : cases) {
        SetUp();
        char text[] = "Exit player program?";
        c.script();
        EXPECT_EQ(ask_yes_no_line(text), c.answer) << c.name;
        // An empty queue also shows that the ignored first event was consumed rather than left
        // over.
        EXPECT_EQ(hl::pending(), 0u) << c.name << ": answered by the last event only";
        EXPECT_EQ(buttons & 1, 0) << c.name;
        EXPECT_EQ(changed_pixels(), 0) << c.name;
        TearDown();
    }
}

TEST_F(Message, WithoutMemoryForThePixelsUnderItNothingIsShownOrAwaited) {
    struct Case {
        const char* name;
        std::function<int(char*)> call;
    };
    const Case cases[] = {
        {"message_line", [](char* t) { return message_line(t); }},
        {"message_box",
         [](char* t) {
             // The same text is passed twice, making a box of two lines.
             char* lines[] = {t, t, nullptr};
             return message_box(lines);
         }},
        {"ask_yes_no_line", [](char* t) { return ask_yes_no_line(t); }},
        {"ask_yes_no",
         [](char* t) {
             char* lines[] = {t, nullptr};
             return ask_yes_no(lines);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        // Set after SetUp, which has just put malloc back.
        hooks.set(&PlayerHooks::heap_allocate, no_memory);
        char text[] = "Out of memory!";
        // A 'y' is queued so that a box that did wait would take it.
        hl::key('y');
        EXPECT_EQ(c.call(text), -1) << c.name;
        EXPECT_EQ(changed_pixels(), 0) << c.name;
        // The 'y' is still queued, so none of the four entry points waited.
        EXPECT_EQ(hl::pending(), 1u) << c.name << ": nothing waited for";
        EXPECT_EQ(box_under, nullptr) << c.name;
        TearDown();
    }
}

// ---- Reports and start-up notices ----

TEST_F(Message, ReportsAreShownInTheMessageBox) {
    struct Case {
        const char* name;
        void (*report)(const char*);
        Rect rect;
    };
    // The longest line sets the width: 25, 15 and 13 characters.
    const Case cases[] = {
        {"can't find", report_cant_find, {77, 70, 243, 129}},
        {"truncated", report_truncated, {107, 70, 213, 129}},
        {"mangled", report_mangled, {113, 70, 207, 129}},
    };
    for (const Case& c : cases) {
        SetUp();
        // The report functions show their text through the report_box hook, which is pointed at
        // the box under test and then cleared before the checks.
        hooks.set(&PlayerHooks::report_box, message_box);
        hl::key('x');
        c.report("a.fli");
        hooks.set(&PlayerHooks::report_box, nullptr);
        EXPECT_TRUE(same(box_rect, c.rect)) << c.name << ": " << show(box_rect);
        EXPECT_EQ(hl::pending(), 0u) << c.name << ": the box waited for its key";
        EXPECT_FALSE(shown.empty()) << c.name;
        EXPECT_EQ(changed_pixels(), 0) << c.name;
        TearDown();
    }
}

// ---- Colours against the display ----

using Rgb = std::array<uint8_t, 3>;

// Everything a green no interface colour is near, but for the colours given.
Cmap green_but(std::vector<std::pair<int, Rgb>> given) {
    Cmap c{};
    // Entry i of the map is the triple at i x 3; every entry starts as the green, and the given
    // ones replace it.
    for (int i = 0; i < 256; ++i) std::copy_n(Rgb{20, 63, 20}.begin(), 3, c.begin() + i * 3);
    for (const auto& [i, rgb] : given) std::copy_n(rgb.begin(), 3, c.begin() + i * 3);
    return c;
}

// What the display showed while the first box was open: its pixels and the
// DAC's colours.
struct BoxOnShow {
    std::vector<uint8_t> pixels;
    Cmap dac{};
    Rect rect;
};
BoxOnShow first_box;

// Clears first_box, then on the first pump with a box open records the screen, the 256 DAC entries
// and box_rect.
void watch_first_box() {
    first_box = {};
    hl::on_pump([] {
        if (!first_box.pixels.empty() || !box_under || !vga_screen.pixels) return;
        first_box.pixels.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
        // The colours are read back from the DAC with pc::get_dac, that is, what the display
        // shows, and not from vga_cmap.
        for (int i = 0; i < 256; ++i) std::copy_n(pc::get_dac(i).begin(), 3, first_box.dac.begin() + i * 3);
        first_box.rect = box_rect;
    });
}

// The colours the user saw for the box's face and for the ink of its first
// line's glyphs.
void expect_readable(const std::string& what) {
    ASSERT_FALSE(first_box.pixels.empty()) << what << ": no box was seen";
    const Rect r = first_box.rect;
    const auto pixel = [](int x, int y) {
        return first_box.pixels[static_cast<size_t>(y * kScreenWidth + x)];
    };
    const auto colour = [](int index) {
        return Rgb{first_box.dac[index * 3], first_box.dac[index * 3 + 1], first_box.dac[index * 3 + 2]};
    };
    // The pixel just inside the top-left frame corner gives the face's index.
    const int face = pixel(r.x0 + 1, r.y0 + 1);
    int ink_pixels = 0, not_black = 0;
    // Rows y0 + 9 to y0 + 13 over twelve 6-pixel cells from x0 + 8 cover the first line's glyphs,
    // whose text starts at (x0 + 8, y0 + 8) as in the out-of-memory box.
    for (int y = r.y0 + 9; y < r.y0 + 14; ++y)
        for (int x = r.x0 + 8; x < r.x0 + 8 + 6 * 12; ++x) {
            if (pixel(x, y) == face) continue;
            ++ink_pixels;
            // Only the first ink pixel that is not black is reported, so one wrong colour gives
            // one message; the count is checked after the loop.
            if (colour(pixel(x, y)) != Rgb{0, 0, 0} && not_black++ == 0)
                ADD_FAILURE() << what << ": ink at (" << x << ", " << y << ") shows "
                              << testing::PrintToString(colour(pixel(x, y)));
        }
    // More than 20 pixels differ from the face, so the text is there and stands out.
    EXPECT_GT(ink_pixels, 20) << what << ": the text stands out from the face";
    EXPECT_EQ(not_black, 0) << what;
    EXPECT_EQ(colour(face), (Rgb{42, 42, 42})) << what << ": the face";
}

// The display shows (P): black 10, navy 20, grey 30. The palette in
// `vga_cmap` (G) has the grey at 20, where the display shows navy: chosen
// from G, the box would be black on navy.
const Cmap kShownWithNavy = green_but({{10, {0, 0, 0}},
                                       {20, {0, 0, 20}},
                                       {30, {42, 42, 42}},
                                       {40, {24, 24, 24}},
                                       {50, {58, 58, 58}},
                                       {60, {63, 0, 0}}});
// Entries 10, 40, 50 and 60 match kShownWithNavy; only 20 and 30 differ, so a box choosing from
// this palette puts its face where navy shows.
const Cmap kWorkWithGreyAtNavy = green_but(
    {{10, {0, 0, 0}}, {20, {42, 42, 42}}, {40, {24, 24, 24}}, {50, {58, 58, 58}}, {60, {63, 0, 0}}});

TEST_F(Message, ABoxIsReadableInTheColoursTheDisplayShowsNotThoseOfThePaletteInWaiting) {
    struct Case {
        const char* what;
        Cmap shown;
        Cmap work;
    };
    // Every component is at 63, as a fade leaves the display; the palette in waiting is the
    // start-up one.
    Cmap white;
    white.fill(63);
    const Case cases[] = {
        {"a palette read but not yet shown", kShownWithNavy, kWorkWithGreyAtNavy},
        {"a fade left the display white", white, startup_palette()},
    };
    for (const Case& c : cases) {
        SetUp();
        watch_first_box();
        // The display gets c.shown while vga_cmap holds a different palette, so colours chosen
        // from vga_cmap would fail expect_readable.
        set_palette(0, 256, c.shown.data());
        vga_cmap = c.work;
        char text[] = "got extension 249";
        hl::key('x');
        EXPECT_EQ(message_line(text), 1) << c.what;
        expect_readable(c.what);
        // Choosing the box's colours must leave vga_cmap unchanged.
        EXPECT_EQ(vga_cmap, c.work) << c.what << ": the palette in waiting is left as it is";
        TearDown();
    }
}

class GifBoxes : public Message {
  protected:
    // The scratch directory lives as long as the fixture.
    support::ScratchDir scratch;
};

// A GIF's table is read before its colours go on show: the boxes for its
// extension blocks come up over the old picture in the old colours.
TEST_F(GifBoxes, TheBoxesOfAnExtensionAreReadableOverThePictureStillOnShow) {
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00, 0x87, 0, 0};
    // The file's table holds each value of kWorkWithGreyAtNavy times four.
    for (uint8_t v : kWorkWithGreyAtNavy) file.push_back(static_cast<uint8_t>(v << 2));
    for (uint8_t b : {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}) file.push_back(b);  // and no image
    std::ofstream("ext.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    hooks.set(&PlayerHooks::report_box, message_box);
    // The colour chooser is hooked in so that the loader's boxes pick their colours through
    // choose_ui_colours.
    hooks.set(&PlayerHooks::choose_interface_colours, choose_ui_colours);
    // The display and vga_cmap both hold the navy palette; gif_load reads the file's table before
    // showing it.
    set_palette(0, 256, kShownWithNavy.data());
    vga_cmap = kShownWithNavy;
    watch_first_box();
    for (int i = 0; i < 5; ++i) hl::key('x');  // three for the block, then "File truncated!" and the error
    // The load returns 0 after the truncated file's boxes, and the first box is the one checked.
    EXPECT_EQ(gif_load("ext.gif", vga_screen), 0);
    EXPECT_EQ(hl::pending(), 0u) << "five boxes answered";
    expect_readable("got extension 249");
}

// Fails only requests of a whole screen or more, so the off-screen picture fails while the 100 x
// 50 box can still save its pixels.
void* no_room_for_a_screen(std::size_t size) { return size >= kScreenBytes ? nullptr : std::malloc(size); }

// A plain test without the fixture: it runs player_main from the start and enables the headless
// back end itself.
TEST(MessageAtStartUp, TheNoMouseNoticeAndOutOfMemoryAreShownInTheBox) {
    struct Case {
        const char* name;
        bool mouse;
        HeapAllocate heap;
        Rect rect;
        const char* first_line;
    };
    const Case cases[] = {
        {"no mouse", false, std::malloc, {50, 70, 270, 129}, kNoMouseNotice[0]},
        {"no memory for the off-screen picture",
         true,
         no_room_for_a_screen,
         {110, 75, 210, 125},
         kOutOfMemory},
    };
    for (const Case& c : cases) {
        // The mouse flag chooses whether the back end has a mouse; without one, the no-mouse
        // notice comes up.
        hl::enable({.mouse = c.mouse});
        // The state is reset before and after each case, so nothing carries over from earlier
        // tests or cases.
        reset_player_state();
        PlayerHooks box_and_colours;
        box_and_colours.report_box = message_box;
        box_and_colours.choose_interface_colours = choose_ui_colours;
        box_and_colours.heap_allocate = c.heap;
        const PlayerHooksInstalled hooks(box_and_colours);
        // The vector is static so that the capture-less lambda can use it.
        static std::vector<uint8_t> seen;
        seen.clear();
        hl::on_pump([] {
            if (seen.empty() && box_under && vga_screen.pixels)
                seen.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
        });
        hl::key('x');             // acknowledges the box
        hl::key(pc::kKeyEscape);  // leaves the waiting screen
        std::string name = "player";
        char* argv[] = {name.data(), nullptr};
        // argv holds only the program's name and the closing null.
        EXPECT_EQ(player_main(1, argv), 0) << c.name;
        // The notice's two lines take 220 x 59 at (50, 70); out of memory is the same 100 x 50 box
        // as above.
        EXPECT_TRUE(same(box_rect, c.rect)) << c.name << ": " << show(box_rect);
        ASSERT_EQ(seen.size(), static_cast<size_t>(kScreenBytes)) << c.name << ": the box was shown";
        const auto pixel = [](int x, int y) { return seen[static_cast<size_t>(y * kScreenWidth + x)]; };
        EXPECT_EQ(pixel(c.rect.x0, c.rect.y0), ui_edge) << c.name;
        EXPECT_EQ(pixel(c.rect.x1 - 1, c.rect.y1 - 1), ui_edge) << c.name;
        // The first line's first glyph, N or O, has ink in its first column
        // on its second row.
        EXPECT_EQ(pixel(c.rect.x0 + 8, c.rect.y0 + 10), ui_ink) << c.name << " " << c.first_line;
        // The hook and the back end are cleared before the next case enables them again.
        hl::on_pump({});
        reset_player_state();
        hl::disable();
    }
}

}  // namespace
}  // namespace ui_test

#include "player/ui/message.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "player/core/machine.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/ui/colours.h"
#include "player/ui/font.h"
#include "player/ui/widget.h"

namespace player {

Rect box_rect;
uint8_t* box_under = nullptr;
Rect yes_rect, no_rect;

namespace {

constexpr int kCell = 6;
constexpr int kPitch = 9;
constexpr int kMargin = 8;
constexpr int kMinTextWidth = 72;
constexpr int kButtonHeight = 16;
constexpr int kContinueWidth = 60;
constexpr int kButtonRoom = 16;

DrawnText continue_text{"Continue"};
DrawnText yes_text{"Yes"};
DrawnText no_text{"No"};

int line_count(char** lines) {
    int n = 0;
    while (lines[n]) ++n;
    return n;
}

int shown_length(const char* text) { return std::min(static_cast<int>(std::strlen(text)), kLongestLine); }

// The open box's whole width and height, kept apart from `box_rect`, whose
// far corner wraps when a box is placed off the screen.
int box_w = 0, box_h = 0;

// The part of the box's rectangle that lies on the screen, row by row,
// between the display and the saved block: a box taller than the screen is
// placed off it and then neither reads nor writes anything.
void copy_under(bool to_screen) {
    if (!vga_screen.pixels || !box_under) return;
    const int width = box_w;
    int x = box_rect.x0, y = box_rect.y0, w = width, h = box_h;
    if (!clip_rect(x, y, w, h)) return;
    for (int row = 0; row < h; ++row) {
        uint8_t* screen = vga_screen.pixels + (y + row) * kScreenWidth + x;
        uint8_t* saved = box_under + (y - box_rect.y0 + row) * width + (x - box_rect.x0);
        if (to_screen)
            std::memcpy(screen, saved, static_cast<size_t>(w));
        else
            std::memcpy(saved, screen, static_cast<size_t>(w));
    }
}

int box_open(char** lines, int room) {
    int longest = 0;
    const int n = line_count(lines);
    for (int i = 0; i < n; ++i) longest = std::max(longest, shown_length(lines[i]));
    const int w = std::max(longest * kCell, kMinTextWidth) + 2 * kMargin;
    const int h = room + kPitch + kPitch * n + 2 * kMargin;
    // Halved as unsigned 16-bit values: a box bigger than the screen lands
    // far off it rather than at a negative corner.
    const auto x0 = static_cast<int16_t>(static_cast<uint16_t>(kScreenWidth - w) / 2);
    const auto y0 = static_cast<int16_t>(static_cast<uint16_t>(kScreenHeight - h) / 2);
    box_rect = {x0, y0, static_cast<int16_t>(x0 + w), static_cast<int16_t>(y0 + h)};
    box_w = w;
    box_h = h;
    box_under =
        static_cast<uint8_t*>(player_hooks().heap_allocate(static_cast<size_t>(w) * static_cast<size_t>(h)));
    if (!box_under) return 0;
    if (under_watch) under_watch(false);
    copy_under(false);
    return 1;
}

void box_close() {
    copy_under(true);
    std::free(box_under);
    box_under = nullptr;
    if (under_watch) under_watch(true);
}

// Draws a line cut to its shown length; the caller's bytes that change to
// capitals are written back, the others are not touched.
void draw_line(char* text, int x, int y) {
    char shown[kLongestLine + 1] = {};
    const int length = shown_length(text);
    std::memcpy(shown, text, static_cast<size_t>(length));
    draw_text(shown, x, y, blit_bits_transparent, ui_ink, 0);
    for (int i = 0; i < length; ++i)
        if (text[i] != shown[i]) text[i] = shown[i];
}

// The row below the last line, or 0 when the box could not be opened.
int box_draw(char** lines, int room) {
    choose_ui_colours();
    if (!box_open(lines, room)) return 0;
    const int x0 = box_rect.x0, y0 = box_rect.y0;
    fill_rect(vga_screen.pixels, x0 + 1, y0 + 1, box_w - 1, box_h - 1, ui_face);
    box(ui_edge, x0, y0, x0 + box_w, y0 + box_h);
    int row = y0 + kMargin;
    for (int i = 0; lines[i]; ++i, row += kPitch) draw_line(lines[i], x0 + kMargin, row);
    return row;
}

void button_text(char* text, int x, int row) { draw_text(text, x, row, blit_bits_transparent, ui_ink, 0); }

int box_continue_button(char** lines, char* text) {
    const int b = box_draw(lines, kButtonRoom);
    if (!b) return 0;
    const int x = box_rect.x0 + kMargin + (box_w - 76) / 2;
    soft_frame(x, b + 10, kContinueWidth, kButtonHeight, ui_edge);
    const int length = static_cast<int>(std::strlen(text));
    button_text(text, x + (kContinueWidth - kCell * length) / 2, b + 14);
    return 1;
}

// A button's column brought to the 8-pixel grid.
int on_grid(int x) { return (x + 4) & ~7; }

int box_yes_no_buttons(char** lines, char* first, char* second) {
    const int b = box_draw(lines, kButtonRoom);
    if (!b) return 0;
    const int row = b + 10;
    const int first_length = static_cast<int>(std::strlen(first));
    const int second_length = static_cast<int>(std::strlen(second));
    const int c = std::max({4, first_length, second_length}) + 2;
    const int f = static_cast<uint16_t>(box_w) / kCell - 2 * c;
    const int first_x = on_grid((f + 1) / 3 * kCell + box_rect.x0);
    const int second_x = on_grid(((2 * f) / 3 + c) * kCell + box_rect.x0);
    const auto rect_at = [&](int x) {
        return Rect{static_cast<int16_t>(x), static_cast<int16_t>(row), static_cast<int16_t>(x + kCell * c),
                    static_cast<int16_t>(row + kButtonHeight)};
    };
    yes_rect = rect_at(first_x);
    no_rect = rect_at(second_x);
    const struct {
        int x;
        char* text;
        int length;
    } buttons_drawn[] = {{first_x, first, first_length}, {second_x, second, second_length}};
    for (const auto& button : buttons_drawn) {
        soft_frame(button.x, row, kCell * c, kButtonHeight, ui_edge);
        button_text(button.text, button.x + (kCell * (c - button.length)) / 2, b + 14);
    }
    return 1;
}

bool pointer_in(const Rect& r) {
    return r.x0 <= pointer_x && pointer_x <= r.x1 && r.y0 <= pointer_y && pointer_y <= r.y1;
}

int yes_no_wait() {
    for (;;) {
        wait_click_or_key();
        if (went_down(1)) {
            if (pointer_in(yes_rect)) return 1;
            if (pointer_in(no_rect)) return 0;
        } else if (went_down(2)) {
            return 0;
        } else if (key_hit) {
            switch (key_code & 0xFF) {
                case 'n':
                case 'N':
                    return 0;
                case 'y':
                case 'Y':
                    return 1;
                default:
                    break;
            }
        }
    }
}

// No box open, the pixels kept under one that a way out of the program
// left open freed.
void reset_box_state() {
    std::free(box_under);
    box_under = nullptr;
    box_rect = yes_rect = no_rect = Rect{};
    box_w = box_h = 0;
    continue_text.reset();
    yes_text.reset();
    no_text.reset();
}
[[maybe_unused]] const bool boxes_registered = register_state_reset(StateGroup::Boxes, reset_box_state);

}  // namespace

int message_box(char** lines) {
    if (!box_continue_button(lines, continue_text.text)) return -1;
    wait_click_or_key();
    box_close();
    wait_release();
    return 1;
}

int message_line(char* text) {
    char* lines[] = {text, nullptr};
    return message_box(lines);
}

int ask_yes_no(char** lines) {
    if (!box_yes_no_buttons(lines, yes_text.text, no_text.text)) return -1;
    const int answer = yes_no_wait();
    box_close();
    wait_release();
    return answer;
}

int ask_yes_no_line(char* text) {
    char* lines[] = {text, nullptr};
    return ask_yes_no(lines);
}

}  // namespace player

/*
 * Draws and drives the slider widget: a box with an arrow box at each end and a knob on the track
 * between them that shows the value as text. slider_draw paints the whole slider. slider_click
 * either auto-repeats a one-step change from an arrow box or follows the pointer along the track
 * while button 1 is held. The single `slider_knob` widget is reused as the rectangle for the knob
 * and for each arrow box, so its fields hold whatever was drawn last. `stepping` carries the
 * clicked slider to the step procedures, which take no argument.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/ui/widget.h"

namespace player {

char slider_knob_text[10] = "";
// The knob's text always points at slider_knob_text, which knob_geometry rewrites before every
// knob draw or erase.
Widget slider_knob = {.data = slider_knob_text};
uint8_t slider_upper_end = 0, slider_lower_end = 0;

namespace {

constexpr uint8_t kLeftBits[] = {0x10, 0x20, 0x60, 0xFF, 0x60, 0x20, 0x10};
constexpr uint8_t kRightBits[] = {0x08, 0x04, 0x06, 0xFF, 0x06, 0x04, 0x08};
// Each arrow box is 11 pixels wide; the track starts two pixels further in.
constexpr int kArrowBox = 11;
constexpr int kTrackStart = 13;  // the track begins after the left arrow box

// The slider that auto-repeat steps.
Widget* stepping = nullptr;

// Puts the knob, its text, both end flags and `stepping` back as they start, so a later run in the
// same process begins clean.
void reset_slider_state() {
    std::fill(std::begin(slider_knob_text), std::end(slider_knob_text), '\0');
    slider_knob = Widget{.data = slider_knob_text};
    slider_upper_end = slider_lower_end = 0;
    stepping = nullptr;
}
// The registration runs during static initialisation; the flag itself is never read.
[[maybe_unused]] const bool sliders_registered =
    register_state_reset(StateGroup::Sliders, reset_slider_state);

// `data` must point at a SliderState for every widget passed here.
SliderState& state_of(const Widget* w) { return *static_cast<SliderState*>(w->data); }

// The track is the widget's extent minus 13 pixels at each end; for example, w 100 gives a track
// of 74.
int track_of(const Widget* w) { return w->w - 2 * kTrackStart; }

// Computes the knob text and rectangle from the current value; both knob_draw and knob_erase call
// it, so the erase covers the knob exactly where it was last drawn.
void knob_geometry(const Widget* w) {
    const SliderState& s = state_of(w);
    const int value = *s.value_of;
    std::snprintf(slider_knob_text, sizeof slider_knob_text, "%d", value + s.shown_offset);
    const int track = track_of(w);
    // The position uses the value clamped to low..high and shifted to start at 0, while the text
    // shows the unclamped value plus shown_offset.
    const int v = std::max(std::min(value, static_cast<int>(s.high)), static_cast<int>(s.low)) - s.low;
    const int n = s.high - s.low + 1;
    const auto u = [](int a) { return static_cast<uint16_t>(a); };
    // The width is this value's share of the track, but never less than 6 pixels per character of
    // the text.
    const int width = std::max(muldiv(u(track), u(v + 1), u(n)) - muldiv(u(track), u(v), u(n)),
                               6 * static_cast<int>(std::strlen(slider_knob_text)));
    // With low equal to high there is only one value, and the knob sits at the start of the track;
    // this avoids a division by high - low of 0.
    slider_knob.x = static_cast<int16_t>(
        n > 1 ? w->x + kTrackStart + muldiv(u(track - width), u(v), u(s.high - s.low)) : w->x + kTrackStart);
    // The knob is inset 2 rows from the top and the bottom of the slider.
    slider_knob.y = static_cast<int16_t>(w->y + 2);
    slider_knob.w = static_cast<int16_t>(width);
    slider_knob.h = static_cast<int16_t>(w->h - 4);
}

// w and h are extents minus one, hence the + 1 on each.
void knob_fill(int colour) {
    fill_rect(vga_screen.pixels, slider_knob.x, slider_knob.y, slider_knob.w + 1, slider_knob.h + 1, colour);
}

// The knob is filled in ink with its number in the face colour; erasing fills it with the face
// colour that draw_box gives the inside.
void knob_draw(const Widget* w) {
    knob_geometry(w);
    knob_fill(ui_ink);
    centred_text(&slider_knob, ui_face);
}

void knob_erase(const Widget* w) {
    knob_geometry(w);
    knob_fill(ui_face);
}

// This overwrites slider_knob's rectangle, so the knob's geometry must be computed again before
// the knob is next drawn; knob_draw does this.
void arrow_box(int x, const Widget* w, const Icon* icon, int colour) {
    slider_knob.x = static_cast<int16_t>(x);
    slider_knob.y = w->y;
    slider_knob.w = kArrowBox;
    slider_knob.h = w->h;
    box(ui_edge, slider_knob.x, slider_knob.y, slider_knob.x + slider_knob.w + 1,
        slider_knob.y + slider_knob.h + 1);
    draw_icon_at(&slider_knob, colour, icon);
}

void left_box(const Widget* w, int colour) { arrow_box(w->x, w, &slider_left_icon, colour); }

// The right box takes the last 11 columns of the widget.
void right_box(const Widget* w, int colour) {
    arrow_box(w->x + w->w - kArrowBox, w, &slider_right_icon, colour);
}

// Erases before changing the value because the knob moves with the value. At high the value stays
// as it is and slider_upper_end is raised instead.
void step_up() {
    SliderState& s = state_of(stepping);
    knob_erase(stepping);
    if (*s.value_of < s.high)
        ++*s.value_of;
    else
        slider_upper_end = 1;
    // on_change runs even when the bound stopped the step.
    if (s.on_change) s.on_change();
    knob_draw(stepping);
}

void step_down() {
    SliderState& s = state_of(stepping);
    knob_erase(stepping);
    if (*s.value_of > s.low)
        --*s.value_of;
    else
        slider_lower_end = 1;
    if (s.on_change) s.on_change();
    knob_draw(stepping);
}

}  // namespace

const Icon slider_left_icon = {.bits = kLeftBits, .width = 8, .height = 7, .centre_x = 4, .centre_y = 3};
const Icon slider_right_icon = {.bits = kRightBits, .width = 8, .height = 7, .centre_x = 4, .centre_y = 3};

// The order matters: draw_box clears the inside first, and the knob is drawn last so it lies over
// the track.
void slider_draw(Widget* w) {
    draw_box(w);
    left_box(w, ui_ink);
    right_box(w, ui_ink);
    knob_draw(w);
}

// Left of the track gives low and anywhere from the track's end on gives high; in between, the
// column is scaled over high - low + 1 values.
int slider_value_at_pointer(const Widget* w) {
    const SliderState& s = state_of(w);
    const int track = track_of(w);
    const int a = pointer_x - w->x - kTrackStart;
    if (a < 0) return s.low;
    if (a >= track) return s.high;
    return s.low + muldiv(static_cast<uint16_t>(a), static_cast<uint16_t>(s.high - s.low + 1),
                          static_cast<uint16_t>(track));
}

// Without a mouse a click does nothing. Columns 0 to 10 from the widget's left are the left arrow,
// the columns before w - 11 are the track, and the rest is the right arrow.
void slider_click(Widget* w) {
    if (!have_mouse) return;
    SliderState& s = state_of(w);
    const int d = pointer_x - w->x;
    stepping = w;
    if (d <= 10) {
        left_box(w, ui_hot);
        auto_repeat(step_down);
        left_box(w, ui_ink);
    } else if (static_cast<uint16_t>(d) < static_cast<uint16_t>(w->w - kArrowBox)) {
        // The value follows the pointer until button 1 is released, and the knob is redrawn only
        // when the value changes.
        while (buttons & 1) {
            const int value = slider_value_at_pointer(w);
            if (value != *s.value_of) {
                knob_erase(w);
                *s.value_of = static_cast<int16_t>(value);
                if (s.on_change) s.on_change();
                knob_draw(w);
            }
            wait_input();
        }
    } else {
        // The arrow is lit while auto_repeat runs and is put back in ink afterwards.
        right_box(w, ui_hot);
        auto_repeat(step_up);
        right_box(w, ui_ink);
    }
}

}  // namespace player

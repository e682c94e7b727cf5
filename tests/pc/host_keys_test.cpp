// Host keys in the PC's terms: SDL's scan codes and modifiers, as a window
// delivers them, to BIOS key words, shift bits and the window's own keys.
#include "pc/host_keys.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "pc/keymap.h"

namespace {

using pc::HostKeyAction;

TEST(HostKeys, KeyDownBecomesABiosWordOrAWindowCommand) {
    struct Case {
        const char* what;
        int scancode, mods;
        bool repeat;
        HostKeyAction action;
        uint16_t word;
        int shift_bits;
    };
    // Each case gives an SDL scan code, a modifier mask and a repeat flag. A Key with word 0 means
    // the PC had no such key. Alt Enter and Ctrl F12 become window commands only on the first
    // press, and a held repeat of them gives Nothing. A repeat of an ordinary key is delivered
    // again, and shift bits are reported even for window commands.
    const Case cases[] = {
        {"letter", SDL_SCANCODE_A, KMOD_NONE, false, HostKeyAction::Key, 0x1E61, 0},
        {"left Shift", SDL_SCANCODE_A, KMOD_LSHIFT, false, HostKeyAction::Key, 0x1E41, 2},
        {"right Shift", SDL_SCANCODE_A, KMOD_RSHIFT, false, HostKeyAction::Key, 0x1E41, 1},
        {"Ctrl letter", SDL_SCANCODE_K, KMOD_LCTRL, false, HostKeyAction::Key, 0x250B, 4},
        {"Alt letter", SDL_SCANCODE_A, KMOD_RALT, false, HostKeyAction::Key, 0x1E00, 8},
        {"Num Lock counts for nothing", SDL_SCANCODE_Z, KMOD_NUM, false, HostKeyAction::Key, 0x2C7A, 0},
        {"auto-repeat of a key repeats it", SDL_SCANCODE_B, KMOD_NONE, true, HostKeyAction::Key, 0x3062, 0},
        {"digit", SDL_SCANCODE_2, KMOD_NONE, false, HostKeyAction::Key, 0x0332, 0},
        {"shifted digit", SDL_SCANCODE_2, KMOD_LSHIFT, false, HostKeyAction::Key, 0x0340, 2},
        {"Alt digit", SDL_SCANCODE_1, KMOD_LALT, false, HostKeyAction::Key, 0x7800, 8},
        {"zero after nine", SDL_SCANCODE_0, KMOD_NONE, false, HostKeyAction::Key, 0x0B30, 0},
        {"F1", SDL_SCANCODE_F1, KMOD_NONE, false, HostKeyAction::Key, 0x3B00, 0},
        {"Alt F4", SDL_SCANCODE_F4, KMOD_LALT, false, HostKeyAction::Key, 0x6B00, 8},
        {"F10", SDL_SCANCODE_F10, KMOD_NONE, false, HostKeyAction::Key, 0x4400, 0},
        {"F12 alone", SDL_SCANCODE_F12, KMOD_NONE, false, HostKeyAction::Key, 0x8600, 0},
        {"Shift F12", SDL_SCANCODE_F12, KMOD_LSHIFT, false, HostKeyAction::Key, 0x8800, 2},
        {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, false, HostKeyAction::Key, 0x1C0D, 0},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, false, HostKeyAction::Key, 0x1C0D, 0},
        {"Ctrl Enter", SDL_SCANCODE_RETURN, KMOD_RCTRL, false, HostKeyAction::Key, 0x1C0A, 4},
        {"Escape", SDL_SCANCODE_ESCAPE, KMOD_NONE, false, HostKeyAction::Key, 0x011B, 0},
        {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, false, HostKeyAction::Key, 0x0E08, 0},
        {"Shift Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, false, HostKeyAction::Key, 0x0F00, 2},
        {"arrow", SDL_SCANCODE_UP, KMOD_NONE, false, HostKeyAction::Key, 0x4800, 0},
        {"keypad arrow", SDL_SCANCODE_KP_8, KMOD_NONE, false, HostKeyAction::Key, 0x4800, 0},
        {"Ctrl Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, false, HostKeyAction::Key, 0x7300, 4},
        {"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, false, HostKeyAction::Key, 0x537F, 0},
        {"keypad slash", SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, false, HostKeyAction::Key, 0x352F, 0},
        {"keypad star", SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, false, HostKeyAction::Key, 0x372A, 0},
        {"keypad minus", SDL_SCANCODE_KP_MINUS, KMOD_NONE, false, HostKeyAction::Key, 0x4A2D, 0},
        {"a key the PC lacked", SDL_SCANCODE_LGUI, KMOD_NONE, false, HostKeyAction::Key, 0, 0},
        {"Alt Enter", SDL_SCANCODE_RETURN, KMOD_LALT, false, HostKeyAction::ToggleFullScreen, 0, 8},
        {"Alt keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, false, HostKeyAction::ToggleFullScreen, 0, 8},
        {"Alt Enter held", SDL_SCANCODE_RETURN, KMOD_LALT, true, HostKeyAction::Nothing, 0, 8},
        {"Ctrl F12", SDL_SCANCODE_F12, KMOD_LCTRL, false, HostKeyAction::Screenshot, 0, 4},
        {"Ctrl Shift F12", SDL_SCANCODE_F12, KMOD_RCTRL | KMOD_LSHIFT, false, HostKeyAction::Screenshot, 0,
         6},
        {"Ctrl F12 held", SDL_SCANCODE_F12, KMOD_RCTRL, true, HostKeyAction::Nothing, 0, 4},
    };
    for (const Case& c : cases) {
        const pc::TranslatedKey t = pc::translate_key_down(c.scancode, c.mods, c.repeat);
        EXPECT_EQ(t.action, c.action) << c.what;
        // The word is printed in hex on failure so it can be read against the table.
        EXPECT_EQ(t.word, c.word) << std::hex << c.what << ": word " << t.word;
        EXPECT_EQ(t.shift_bits, c.shift_bits) << c.what;
    }
}

TEST(HostKeys, ModifiersBecomeShiftBitsAndKeyMods) {
    struct Case {
        int mods;
        int shift_bits, key_mods;
    };
    // Right Shift gives bit 1 and left Shift bit 2. Both Ctrl keys share 4 and both Alt keys share
    // 8, and key mods merge left and right into one flag each. Caps Lock, Num Lock and GUI add
    // nothing to either result.
    const Case cases[] = {
        {KMOD_NONE, 0, 0},
        {KMOD_RSHIFT, 1, pc::kModShift},
        {KMOD_LSHIFT, 2, pc::kModShift},
        {KMOD_LSHIFT | KMOD_RSHIFT, 3, pc::kModShift},
        {KMOD_LCTRL, 4, pc::kModCtrl},
        {KMOD_RCTRL, 4, pc::kModCtrl},
        {KMOD_LALT, 8, pc::kModAlt},
        {KMOD_RALT | KMOD_LCTRL | KMOD_RSHIFT, 13, pc::kModAlt | pc::kModCtrl | pc::kModShift},
        {KMOD_CAPS | KMOD_NUM | KMOD_LGUI, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::shift_bits_of(c.mods), c.shift_bits) << std::hex << "mods " << c.mods;
        EXPECT_EQ(pc::key_mods_of(c.mods), c.key_mods) << std::hex << "mods " << c.mods;
    }
}

}  // namespace

/*
 * Maps a US-layout PC scan code and the modifiers held to the BIOS key word (scan code in the high
 * byte, character in the low byte), and maps a character back to the key that types it. Both
 * directions share one table of the main block's character keys with their plain and shifted
 * characters; the other keys go through ranges and switches in bios_key_word. Alt is tested before
 * Ctrl and Ctrl before Shift, so the first one held decides.
 */
#include "pc/keymap.h"

#include <cstring>

namespace pc {
namespace {

struct CharKey {
    int scan;
    char plain, shifted;
};

// The character keys of the main block.
constexpr CharKey kCharKeys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

// Searches the table in order; gives nullptr for keys outside it, such as Escape or the function
// keys, which the switches after it handle.
const CharKey* char_key(int scan) {
    for (const CharKey& k : kCharKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

// The & 0xFF keeps a negative char from spilling into the high byte; word(0x1E, 'a') gives 0x1E61.
uint16_t word(int scan, int ch) { return static_cast<uint16_t>((scan << 8) | (ch & 0xFF)); }

}  // namespace

uint16_t bios_key_word(int scan, int mods) {
    const bool shift = mods & kModShift, ctrl = mods & kModCtrl, alt = mods & kModAlt;
    if (const CharKey* k = char_key(scan)) {
        const bool letter = k->plain >= 'a' && k->plain <= 'z';
        if (alt) {
            if (letter) return word(scan, 0);
            // Alt+5 has scan 0x06, so 0x06 - 0x02 + 0x78 gives word 0x7C00.
            if (scan >= 0x02 && scan <= 0x0D) return word(scan - 0x02 + 0x78, 0);  // Alt+1..= give 78h..83h
            // Alt with punctuation or space gives nothing.
            return 0;
        }
        if (ctrl) {
            // Gives the control character whatever Shift says: Ctrl+C, plain 'c', gives 3 and word
            // 0x2E03.
            if (letter) return word(scan, k->plain - 'a' + 1);
            if (scan == 0x39) return word(scan, ' ');
            // Ctrl with digits or punctuation gives nothing.
            return 0;
        }
        return word(scan, shift ? k->shifted : k->plain);
    }
    // These words ignore Alt; only Tab looks at Shift and only Backspace and Enter at Ctrl.
    switch (scan) {
        case 0x01:
            return word(0x01, 0x1B);
        case 0x0E:
            return ctrl ? word(0x0E, 0x7F) : word(0x0E, 0x08);
        case 0x0F:
            return shift ? word(0x0F, 0) : word(0x0F, 0x09);
        case 0x1C:
            return ctrl ? word(0x1C, 0x0A) : word(0x1C, 0x0D);
        case 0x37:
            return word(0x37, '*');
        case 0x4A:
            return word(0x4A, '-');
        case 0x4E:
            return word(0x4E, '+');
        default:
            break;
    }
    // Shift+F3 has i = 2, so 0x54 + 2 gives word 0x5600.
    if (scan >= 0x3B && scan <= 0x44) {  // F1..F10
        const int i = scan - 0x3B;
        if (alt) return word(0x68 + i, 0);
        if (ctrl) return word(0x5E + i, 0);
        if (shift) return word(0x54 + i, 0);
        return word(scan, 0);
    }
    if (scan == 0x57 || scan == 0x58) {  // F11, F12
        const int i = scan - 0x57;
        if (alt) return word(0x8B + i, 0);
        if (ctrl) return word(0x89 + i, 0);
        if (shift) return word(0x87 + i, 0);
        return word(0x85 + i, 0);
    }
    // Ctrl moves some cursor keys to other scan codes with character 0; 0x48, 0x4C, 0x50, 0x52 and
    // 0x53 have no case here and fall to their plain word below.
    if (ctrl) {
        switch (scan) {
            case 0x4B:
                return word(0x73, 0);
            case 0x4D:
                return word(0x74, 0);
            case 0x4F:
                return word(0x75, 0);
            case 0x51:
                return word(0x76, 0);
            case 0x47:
                return word(0x77, 0);
            case 0x49:
                return word(0x84, 0);
            default:
                break;
        }
    }
    switch (scan) {
        case 0x47:
        case 0x48:
        case 0x49:
        case 0x4B:
        case 0x4C:
        case 0x4D:
        case 0x4F:
        case 0x50:
        case 0x51:
        case 0x52:
            return word(scan, 0);
        case 0x53:
            return word(0x53, 0x7F);  // Delete deletes in text fields that act on 127
        default:
            // Every key not matched above, and every unlisted combination, gives 0, the header's
            // value for nothing.
            return 0;
    }
}

// Control characters are tried first, then the table in order, with each entry's plain character
// tested before its shifted one, so space comes with no Shift and both '\r' and '\n' map to Enter.
bool scan_for_char(char c, int& scan, int& mods) {
    switch (c) {
        case '\r':
        case '\n':
            scan = 0x1C;
            mods = 0;
            return true;
        case '\b':
            scan = 0x0E;
            mods = 0;
            return true;
        case '\t':
            scan = 0x0F;
            mods = 0;
            return true;
        case 27:
            scan = 0x01;
            mods = 0;
            return true;
        default:
            break;
    }
    for (const CharKey& k : kCharKeys) {
        if (k.plain == c) {
            scan = k.scan;
            mods = 0;
            return true;
        }
        if (k.shifted == c) {
            scan = k.scan;
            mods = kModShift;
            return true;
        }
    }
    // Characters not in the table, any with the high bit set included, give false with both
    // outputs zeroed.
    scan = 0;
    mods = 0;
    return false;
}

}  // namespace pc

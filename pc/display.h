// The display stand-in: an indexed screen with pages and a 6-bit DAC, shown in
// a real window (SDL2) or kept in memory only (headless back end, for tests).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A program that draws and wants it shown pumps (pump is the events' own).
#include "pc/events.h"

namespace pc {

// Opens a screen of width x height pixels with the given number of pages
// (page 0 is shown). All pages start at colour 0, the DAC at black.
// Returns false and fills `why` when no display can be opened.
bool display_open(int width, int height, int pages, const char* title, std::string& why);
// As display_open, but a window already open stays where it is, as large
// as it is and in full screen if it was, and shows the new screen; the
// pages and the DAC start afresh. On failure the screen before stays open.
bool display_switch(int width, int height, int pages, const char* title, std::string& why);
void display_close();
bool display_is_open();

int screen_width();
int screen_height();
int page_count();

// Page memory: width * height bytes, one colour index per pixel, top row first.
// Programs write it directly; the layer notices changes when it presents.
uint8_t* page(int n);

// DAC: 256 entries of red, green, blue; only the low 6 bits of a value count.
void set_dac(int index, int r, int g, int b);
void set_dac_block(int first, int count, const uint8_t* triples);
std::array<uint8_t, 3> get_dac(int index);

// 6-bit DAC value shown in 8 bits.
inline uint8_t dac_to_8bit(uint8_t v) {
    v &= 63;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The pointer the layer draws over the shown picture, a choice of the
// program. MouseDriver, the default: the mouse driver's arrow while the
// driver shows it. None: nothing, for a program that draws its own cursor
// into page memory; the driver still counts shows and hides and reports the
// position. The choice outlasts closing and opening the screen.
enum class PointerDrawing { MouseDriver, None };
void set_pointer_drawing(PointerDrawing drawing);
PointerDrawing pointer_drawing();

// The picture as the user sees it: page 0 through the DAC, with the pointer
// drawn over it as chosen above. RGB, 3 bytes a pixel.
std::vector<uint8_t> shown_rgb();

// Saves shown_rgb() at the screen's own resolution as a PNG. Returns false on failure.
bool save_png(const std::string& path);
// With `why`, the reason of a failure as the host words it.
bool save_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string* why = nullptr);
// As save_png, but only as a new file: never over a file or through a link
// already under that name (Taken then, and nothing written).
enum class NewFile { Written, Taken, Failed };
NewFile save_new_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                     std::string* why = nullptr);

// The window's caption, for the user to tell the window by: the program and
// the files on show (see window_caption_for). Empty, the window shows the
// title given to display_open, which stays the base of screenshot names.
// The caption outlasts closing and opening the screen.
void set_window_caption(std::string_view caption);
// What the window shows as its caption (the title without one).
std::string window_caption();
// "program - FILE1 FILE2": each file by its own name, without the drive
// and directories before it; the program alone without files.
std::string window_caption_for(std::string_view program, std::initializer_list<std::string_view> files);

// Name of the last screenshot written by Ctrl+F12 (empty when none). They
// go into the directory the program was started in, wherever it has gone
// since; one that cannot be written there is reported on standard error.
std::string last_screenshot();

// The name Ctrl+F12 gives a screenshot: the title in lower case ("screen"
// without one), then the first number from 001 to 999 whose name is not
// `taken`, then ".png". Empty when every number is taken.
std::string screenshot_name(std::string_view title, const std::function<bool(const std::string&)>& taken);

}  // namespace pc

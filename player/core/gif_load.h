// The GIF loader: the first image of a 320 x 200 GIF, colours first and
// then the pixels line by line straight onto the target, so that the
// picture builds up on the display as it is decoded. Reports go to the
// interface's message box (report_box, files.h).
#pragma once
#include <cstdint>

#include "player/core/screen.h"

// A buffered byte reader over a DOS handle, one global instance for the
// loader.
constexpr int kReaderBuffer = 2048;
struct ByteReader {
    uint16_t handle = 0;
    uint16_t left = 0;  // unread bytes in the buffer
    uint8_t* buffer = nullptr;
    uint8_t* next = nullptr;
};
extern ByteReader gif_reader;

int reader_open(const char* name, ByteReader& reader);  // 1 or 0, nothing kept on failure
int reader_getc(ByteReader& reader);                    // 0..255, or -1 at the end or on an error
int reader_read(ByteReader& reader, void* to, int n);   // how many bytes it got
void reader_close(ByteReader& reader);

// 1 when the first image was decoded onto `target`, 0 otherwise (failures
// already reported, except a file that cannot be opened).
int gif_load(const char* name, Screen& target);

// The GIF LZW method over the image data that follows the image
// descriptor, each completed line handed to gif_put_line. 0 on success, -1
// when the file ended or a read failed, -20 for a bad initial code size,
// -10 when its tables cannot be had.
int lzw_decode(int width);
int gif_put_line(const uint8_t* line, int length);

// Fills the colours after the first `n` with blends of each pair of them
// (nothing for more than 16 colours).
void blend_palette(uint8_t* cmap, int n);

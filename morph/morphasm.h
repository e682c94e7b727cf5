// The renderer: one frame from the two source pictures in the store, warped
// in two passes by the warp tables, blended, written and shown.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "encode/encode.h"

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr size_t kFrameBytes = 192000;
constexpr size_t kFrameFileBytes = 18 + kFrameBytes;

// Frame files of this run that could not be written. The frame loop clears
// it at the start of a run; the first failure of a run is shown.
extern int FrameFailures;

// MemHandle is the frame loop's block, left to the encoders: the pictures are
// warped, blended and written from host buffers of the renderer's own.
void MORPHASM(const char* fname, int Max_X, int Max_Y, int w, RunBlock& MemHandle, int OutFormat, int Mode);

// ---- Pieces of the frame, also used by the tests ----

// The line resampler, as both passes use it: a line of n three-byte pixels
// from `in` to `out`, so that source crossings s[0..k-1] move to target
// crossings t[0..k-1]. Reads and writes stay inside the n pixels whatever
// the crossings hold.
void ResampleLine(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k);

// Every byte of a becomes (a * (256 - w) + b * w) / 256.
void Dissolve(uint8_t* a, const uint8_t* b, size_t count, int w);

// The 18-byte header of a frame file.
std::array<uint8_t, 18> FrameHeader();

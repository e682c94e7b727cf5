// What the frame loop calls of the output encoders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The frame loop's conventional block: three 64 KB segments shared by the
// renderer and the encoders for the length of a run.
using RunBlock = std::vector<uint8_t>;
constexpr size_t kSegmentBytes = 0x10000;
constexpr size_t kRunBlockBytes = 0x3000 * 16;

// Hands the block to the FLI writer and sets every histogram counter to 0.
// Once per run for FLI output, before every frame for GIF output.
void CLEARHIST(RunBlock& block);
// Adds store slot 0 (the finished frame) to the histogram.
void ADDHIST();
// Writes slot 0 as a GIF with a palette from the histogram (consumed).
// 0 written; 1 failed, already reported through View->failure (an existing
// file of that name is then left as it was).
int DOGIF(const char* fname);
// Writes "MORPH.FLI" from the first picture, the temporary frames
// Start_Frame..End_Frame, the second picture (Morph mode) and the ring frame,
// then deletes the temporary frames. 0 written; 1 failed, already reported
// through View->failure (an existing MORPH.FLI is then left as it was; the
// temporary frames are deleted all the same).
int ConvertFlic(RunBlock& block);
// Deletes MORPH<first>.TFM .. MORPH<last>.TFM where they exist (after Esc).
void DeleteTempFrames(int first, int last);

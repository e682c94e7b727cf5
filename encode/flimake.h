// FLI writer: the run's temporary frames collected into one animation,
// "MORPH.FLI", with one shared palette.
#pragma once
#include <cstdint>
#include <string>

#include "encode/histogram.h"

// Encoders of one 64000-index picture into `out`, which holds a whole
// segment (kSegmentBytes). The result is the data length, or kNoFit when the
// output reached 64,000 bytes before a line (the caller writes a copy chunk).
constexpr int kNoFit = -1;
int ByteRunEncode(const uint8_t* frame, uint8_t* out);
int LineDeltaEncode(const uint8_t* frame, const uint8_t* prev, uint8_t* out);

// Reads a 320 x 200 24-bit TGA picture into 64000 palette indices through
// `table`, honouring the header's row-order bits. `scratch` holds 19,200
// bytes. False when the file is missing or short.
bool ReadPicture(const char* name, const RemapTable& table, uint8_t* indices, uint8_t* scratch);

// "MORPH" + three-digit frame number + ".TFM".
std::string TempFrameName(int frame);

// Records the run block whose three segments the writer works in (grown to
// kRunBlockBytes if it is shorter).
void FLISEGMENTS(RunBlock& block);
// Each returns 0 on success and 1 on failure; a failure is reported through
// View->failure, the unfinished file is deleted and later calls do nothing
// but return 1 until the next FLICINIT.
int FLICINIT(const char* picture);
int FLICDELTA(const char* picture);
int FLICDONE();

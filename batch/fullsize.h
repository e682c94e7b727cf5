// Full-size runs: `ZENTX --render --size WxH ...`, the morph at the
// pictures' own resolution in full colour, into PNG or TGA frames, an MP4
// or WebM video or an animated GIF.
#pragma once
#include <cstdio>

namespace batch {

// True when the command line asks for a full-size run (--size before "--").
bool WantsFullSize(int argc, char** argv);

// argv[0] is the program, "--render" may follow. Returns the exit status.
int FullSizeRender(int argc, char** argv);

// The full-size command line, and what its options do.
void PrintFullSizeUsage(FILE* out);
void PrintFullSizeHelp(FILE* out);

}  // namespace batch

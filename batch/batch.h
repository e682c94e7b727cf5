// Batch rendering: the run of the "Go" button from the command line, with no
// window and no display, progress on standard error.
//   ZENTX --render [--matrix NAME.MTX] [--format tga|gif|fli] [--mode morph|warp]
//         [--total N] [--start N] [--end N] [--quiet] first.tga second.tga
#pragma once
#include <cstdio>

// argv[0] is the program; "--render" may follow it. Returns the exit status:
// 0 when every frame was written, 1 after one line on standard error.
int BatchRender(int argc, char** argv);

// The usage of both forms of the command line.
void PrintUsage(FILE* out);

// Batch rendering: the run of the "Go" button from the command line, with no
// window and no display, progress on standard error.
//   ZENTX --render [--matrix NAME.MTX] [--format tga|gif|fli|agif] [--delay N] [--mode morph|warp]
//         [--fit crop|pad] [--total N] [--start N] [--end N] [--jobs N] [--quiet] [--]
//         first.tga second.tga
#pragma once

#include "batch/exit_status.h"
#include "batch/usage.h"

namespace batch {

// argv[0] is the program; "--render" may follow it. Returns the exit status.
int BatchRender(int argc, char** argv);

}  // namespace batch

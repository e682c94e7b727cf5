// The exit statuses of the command-line runs, below everything else in
// batch/ so that every part of it, and the program's main, says them alike.
#pragma once

namespace batch {

constexpr int kExitDone = 0;    // every file was written
constexpr int kExitFailed = 1;  // an input could not be read or an output written (said on standard error)
constexpr int kExitUsage = 2;   // the command line asks for something that cannot be (said on standard error)

}  // namespace batch

// The second matrix found from two pictures, from the command line:
//   ZENTX --match [--grid CxR] [--faces] [--matrix START.MTX] [--fit crop|pad]
//         [--output NAME.MTX] [--quiet] [--] first second
// writes a matrix file, whole or not at all, that the editor's Load Matrix
// and --render --matrix read.
#pragma once
#include <functional>

#include "base/result.h"
#include "core/matrix.h"
#include "match/match.h"

namespace batch {

// The matching a run calls: the door's unless a caller gives its own.
struct Matcher {
    std::function<base::Result()> available = match::MatchingAvailable;
    std::function<base::Result(const match::Request&, core::Matrices&)> second = match::MatchSecond;
    std::function<base::Result(const match::Request&, int, int, core::Matrices&)> lay_faces =
        match::LayFaceGrid;
};

// argv[0] is the program and argv[1] "--match". Returns the exit status of
// exit_status.h: 0 written; 1 a picture or the matrix file unreadable, no
// match found (no face with --faces), matching not available here, or the
// file not written, and then nothing was written; 2 a wrong command line. A
// failure is one line on standard error.
int MatchCommand(int argc, char** argv, const Matcher& matcher = {});

}  // namespace batch

// The usage of every form of the command line, printed by --help and after
// a wrong line.
#pragma once
#include <cstdio>

namespace batch {

void PrintUsage(FILE* out);

}  // namespace batch

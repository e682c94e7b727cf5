// Output files that never look complete unless they are: written under a
// temporary name and renamed over the real one only when fully written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The name with its extension replaced by "$$$" (MORPH.FLI -> MORPH.$$$).
std::string TempNameFor(std::string_view name);

enum class WriteOutcome {
    Written,
    CannotCreate,  // the temporary file could not be made
    WriteFailed,   // writing, closing or the rename failed
};

// Writes `size` bytes to `name` (a DOS or host name) through its temporary
// name. Unless Written, nothing is left under the temporary name and a file
// already under `name` is as it was.
WriteOutcome WriteWholeFile(std::string_view name, const void* bytes, size_t size);

// Output files that never look complete unless they are: written under a
// temporary name and put in the place of the real one only when fully
// written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/result.h"

// The name with its extension replaced by "$$$" (MORPH.FLI -> MORPH.$$$).
std::string TempNameFor(std::string_view name);

// Where the temporary file of output `name` is written: in `scratch` (a
// directory and "/") when given, else beside `name`.
std::string TempPathFor(std::string_view name, const std::string& scratch);

// Puts the complete file `temp` in the place of `name`, replacing a regular
// file (or a link) of that name but nothing else. On failure `temp` is
// deleted and `name` is as it was.
Result CommitFile(const std::string& temp, std::string_view name);

enum class WriteOutcome {
    Written,
    CannotCreate,  // the temporary file could not be made
    WriteFailed,   // writing, closing or putting it in place failed
};

// Writes `size` bytes to `name` (a DOS or host name) through its temporary
// file (see TempPathFor). Unless Written, nothing is left under the
// temporary name, a file already under `name` is as it was, and `reason`
// (when given) says why.
WriteOutcome WriteWholeFile(std::string_view name, const void* bytes, size_t size,
                            const std::string& scratch = "", std::string* reason = nullptr);

// The same for a file made of pieces, written one after the other.
struct FilePiece {
    const void* bytes;
    size_t size;
};
WriteOutcome WriteWholeFile(std::string_view name, std::initializer_list<FilePiece> pieces,
                            const std::string& scratch = "", std::string* reason = nullptr);

// Output files that never look complete unless they are: written under a
// temporary name of their own and put in the place of the real one only
// when fully written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/result.h"
#include "pc/dosfs.h"

// A temporary file being written for an output.
struct TempFile {
    std::string path;  // its host name
    pc::FilePtr file;  // open for writing
};

// Creates the temporary file of output `name` (a DOS or host name): in
// `scratch` (a directory and "/") when given, else beside `name`, under a
// name no file had (the output's name with six random letters and ".$$$"),
// never through a link. What stands under `name` must be nothing, or a
// regular file (or a link) the running user may write: as the superuser,
// who may write anything, a file with no write permission for anyone counts
// as read-only. The new file takes the old one's permission bits (and its
// owner where the host allows), else the usual mode of a new file. A
// failure names `name` and says why; then nothing was created.
Result CreateTempFile(std::string_view name, const std::string& scratch, TempFile& out);

// Puts the complete file `temp` (a host name from CreateTempFile) in the
// place of `name`, replacing what CreateTempFile allows (asked again) but
// nothing else. On failure `temp` is deleted and `name` is as it was.
Result CommitFile(const std::string& temp, std::string_view name);

enum class WriteOutcome {
    Written,
    CannotCreate,  // the temporary file could not be made, or `name` may not be replaced
    WriteFailed,   // writing, closing or putting it in place failed
};

// Writes `size` bytes to `name` (a DOS or host name) through its temporary
// file (see CreateTempFile). Unless Written, nothing is left under the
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

// Writes `size` bytes as a new file under the host name `path`, only where
// nothing is (pc::open_new_file): for an output that takes a name nobody
// has instead of replacing one, so it is written in place, not renamed
// over. False with `error` (an errno value, EEXIST when the name is taken)
// when it fails; then nothing is left under `path`.
bool WriteNewFile(const std::string& path, const void* bytes, size_t size, int& error);

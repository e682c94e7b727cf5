// Output files that never look complete unless they are: written under a
// temporary name of their own and put in the place of the real one only
// when fully written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/result.h"
#include "pc/dosfs.h"

namespace core {

// A temporary file being written for an output.
struct TempFile {
    std::string path;  // its host name
    pc::FilePtr file;  // open for writing and reading back
};

// Creates the temporary file of output `name` (a DOS or host name): in
// `scratch` (a directory and "/") when given, else beside `name`, under a
// name no file had (the output's name with six random letters and ".$$$"),
// never through a link. What stands under `name` must be nothing, or a
// regular file (or a link) the running user may write: as the superuser,
// who may write anything, a file with no write permission for anyone counts
// as read-only. The new file takes the old one's permission bits (and its
// owner where the host allows), else the usual mode of a new file. A
// failure (CannotCreate) names `name` and says why; then nothing was created.
base::Result CreateTempFile(std::string_view name, const std::string& scratch, TempFile& out);

// Puts the complete file `temp` (a host name from CreateTempFile) in the
// place of `name`, replacing what CreateTempFile allows (asked again) but
// nothing else. On failure (WriteFailed) `temp` is deleted and `name` is
// as it was.
base::Result CommitFile(const std::string& temp, std::string_view name);

// Writes `size` bytes to `name` (a DOS or host name) through its temporary
// file (see CreateTempFile). A failure says "Unable to write" `name` and
// why: CannotCreate when the temporary file could not be made or `name` may
// not be replaced, WriteFailed when writing, closing or putting it in place
// failed. Then nothing is left under the temporary name and a file already
// under `name` is as it was.
base::Result WriteWholeFile(std::string_view name, const void* bytes, size_t size,
                            const std::string& scratch = "");

// The same for a file made of pieces, written one after the other.
struct FilePiece {
    const void* bytes;
    size_t size;
};
base::Result WriteWholeFile(std::string_view name, std::initializer_list<FilePiece> pieces,
                            const std::string& scratch = "");

// Writes `size` bytes as a new file under the host name `path`, only where
// nothing is (pc::open_new_file): for an output that takes a name nobody
// has instead of replacing one, so it is written in place, not renamed
// over. A failure says "Unable to write" `path` and why: NameTaken when
// something has that name, CannotCreate or WriteFailed as for
// WriteWholeFile; then nothing is left under `path`.
base::Result WriteNewFile(const std::string& path, const void* bytes, size_t size);

// The folder the file `name` (a DOS or host name) goes in, as a host name:
// "." for a name without one, and as written for one that names no folder
// there is (making a file in it then fails, and says why).
std::string FolderOf(std::string_view name);

// Six letters and digits no other run is likely to pick at the same moment:
// the part of a temporary name that tells it from every other.
std::string RandomLetters();

}  // namespace core

#include "core/outfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "core/scratch.h"
#include "pc/dosfs.h"

std::string TempNameFor(std::string_view name) {
    const size_t dir = name.find_last_of("\\/:");
    const size_t base = dir == std::string_view::npos ? 0 : dir + 1;
    size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot < base) dot = name.size();
    return std::string(name.substr(0, dot)) + ".$$$";
}

std::string TempPathFor(std::string_view name, const std::string& scratch) {
    if (scratch.empty()) return TempNameFor(name);
    const size_t dir = name.find_last_of("\\/:");
    return scratch + TempNameFor(dir == std::string_view::npos ? name : name.substr(dir + 1));
}

Result CommitFile(const std::string& temp, std::string_view name) {
    const std::string file(name);
    auto fail = [&](int error) {
        pc::dos_delete(temp);
        return Result::Fail("Unable to write " + file, Access::Write, file, pc::dos_error_text(error));
    };
    std::string host, from;
    if (!pc::dos_resolve(name, host, true)) return fail(ENOENT);
    if (!pc::dos_resolve(temp, from)) return fail(ENOENT);
    // A directory, FIFO or device under the name is the user's, not an old output.
    struct stat st;
    if (lstat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return fail(pc::kNotRegularFile);
    if (ScratchEnding()) return fail(EINTR);
    if (std::rename(from.c_str(), host.c_str()) != 0) return fail(errno);
    return Result::Ok();
}

WriteOutcome WriteWholeFile(std::string_view name, std::initializer_list<FilePiece> pieces,
                            const std::string& scratch, std::string* reason) {
    const std::string temp = TempPathFor(name, scratch);
    errno = 0;
    pc::FilePtr f = pc::dos_fopen(temp, "wb");
    if (!f) {
        if (reason) *reason = pc::dos_error_text(errno != 0 ? errno : ENOENT);
        return WriteOutcome::CannotCreate;
    }
    // Large pieces go out in one write each: the stream needs no buffer.
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    errno = 0;
    bool written = true;
    for (const FilePiece& piece : pieces)
        written = written && std::fwrite(piece.bytes, 1, piece.size, f.get()) == piece.size;
    const bool closed = pc::dos_fclose_checked(f);
    const int error = errno != 0 ? errno : EIO;
    if (!written || !closed) {
        pc::dos_delete(temp);
        if (reason) *reason = pc::dos_error_text(error);
        return WriteOutcome::WriteFailed;
    }
    const Result put = CommitFile(temp, name);
    if (!put) {
        if (reason) *reason = put.reason();
        return WriteOutcome::WriteFailed;
    }
    return WriteOutcome::Written;
}

WriteOutcome WriteWholeFile(std::string_view name, const void* bytes, size_t size, const std::string& scratch,
                            std::string* reason) {
    return WriteWholeFile(name, {FilePiece{bytes, size}}, scratch, reason);
}

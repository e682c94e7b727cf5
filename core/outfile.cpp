#include "core/outfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "core/scratch.h"

using namespace base;

namespace core {

namespace {

// Why the entry under `host` may not be replaced by a new file (an errno
// value or pc::kNotRegularFile), or 0. `old` is what it is (through a
// link) when `exists`.
int ReplaceError(const std::string& host, struct stat& old, bool& exists) {
    exists = false;
    struct stat entry;
    if (lstat(host.c_str(), &entry) != 0) return errno == ENOENT ? 0 : errno;
    // A directory, FIFO or device under the name is the user's, not an old output.
    if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) return pc::kNotRegularFile;
    // A link that leads to no file: only the link goes, and the new file is new.
    if (stat(host.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return 0;
    exists = true;
    // The superuser may write anything: what the user marked read-only is
    // kept by its mode alone.
    if (geteuid() == 0) return (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 ? 0 : EACCES;
    return faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

Result CannotWrite(Failure kind, const std::string& file, int error) {
    return Result::Fail(kind, "Unable to write " + file, Access::Write, file, pc::dos_error_text(error));
}

}  // namespace

std::string FolderOf(std::string_view name) {
    const size_t cut = name.find_last_of("\\/");
    if (cut == std::string_view::npos) return ".";
    // With its separator: "C:\\" and "/" are the root, not the drive alone.
    std::string host;
    if (pc::dos_resolve(name.substr(0, cut + 1), host)) return host;
    return std::string(name.substr(0, cut));
}

std::string RandomLetters() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    uint8_t bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: the clock, the process and a count still differ between tries.
        uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (static_cast<uint64_t>(getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ULL);
        for (uint8_t& b : bytes) {
            x ^= x >> 29;
            x *= 0xBF58476D1CE4E5B9ULL;
            b = static_cast<uint8_t>(x >> 56);
        }
    }
    std::string out;
    for (uint8_t b : bytes) out += kLetters[b % (sizeof kLetters - 1)];
    return out;
}

Result CreateTempFile(std::string_view name, const std::string& scratch, TempFile& out) {
    const std::string file(name);
    std::string host;
    if (!pc::dos_resolve(name, host, true)) return CannotWrite(Failure::CannotCreate, file, ENOENT);
    struct stat old;
    bool exists = false;
    if (const int error = ReplaceError(host, old, exists); error != 0)
        return CannotWrite(Failure::CannotCreate, file, error);

    const size_t slash = host.find_last_of('/');
    const std::string leaf = slash == std::string::npos ? host : host.substr(slash + 1);
    const size_t dot = leaf.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
    const std::string dir = !scratch.empty()             ? scratch
                            : slash == std::string::npos ? ""
                                                         : host.substr(0, slash + 1);
    // Whatever already has the name (the user's file, a link, another run's
    // file) is never written through.
    pc::FilePtr f;
    std::string path;
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        path = dir + stem + "-" + RandomLetters() + ".$$$";
        int error = 0;
        f = pc::open_new_file(path, error, exists ? 0600 : 0666);
        if (!f && error != EEXIST) return CannotWrite(Failure::CannotCreate, file, error);
    }
    if (!f) return CannotWrite(Failure::CannotCreate, file, EEXIST);
    if (exists) {
        // The file put in the old one's place keeps who may read and write
        // it. Only the superuser gives a file away, and only a member takes
        // another group; otherwise the owner stays ours, which is no harm.
        const int fd = fileno(f.get());
        const bool root = geteuid() == 0;
        if (root || old.st_gid != getegid()) {
            const int owned = fchown(fd, root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid);
            static_cast<void>(owned);
        }
        if (fchmod(fd, old.st_mode & 0777) != 0) {
            const int error = errno;
            f.reset();
            unlink(path.c_str());
            return CannotWrite(Failure::CannotCreate, file, error);
        }
    }
    out.path = std::move(path);
    out.file = std::move(f);
    return Result::Ok();
}

Result CommitFile(const std::string& temp, std::string_view name) {
    const std::string file(name);
    auto fail = [&](int error) {
        unlink(temp.c_str());
        return CannotWrite(Failure::WriteFailed, file, error);
    };
    std::string host;
    if (!pc::dos_resolve(name, host, true)) return fail(ENOENT);
    // Asked again: the old file may have been made read-only meanwhile.
    struct stat old;
    bool exists = false;
    if (const int error = ReplaceError(host, old, exists); error != 0) return fail(error);
    if (ScratchEnding()) return fail(EINTR);
    if (std::rename(temp.c_str(), host.c_str()) != 0) return fail(errno);
    return Result::Ok();
}

Result WriteWholeFile(std::string_view name, std::initializer_list<FilePiece> pieces,
                      const std::string& scratch) {
    TempFile temp;
    if (Result made = CreateTempFile(name, scratch, temp); !made) return made;
    // Large pieces go out in one write each: the stream needs no buffer.
    std::setvbuf(temp.file.get(), nullptr, _IONBF, 0);
    errno = 0;
    bool written = true;
    for (const FilePiece& piece : pieces)
        written = written && std::fwrite(piece.bytes, 1, piece.size, temp.file.get()) == piece.size;
    const bool closed = pc::dos_fclose_checked(temp.file);
    const int error = errno != 0 ? errno : EIO;
    if (!written || !closed) {
        unlink(temp.path.c_str());
        return CannotWrite(Failure::WriteFailed, std::string(name), error);
    }
    return CommitFile(temp.path, name);
}

Result WriteWholeFile(std::string_view name, const void* bytes, size_t size, const std::string& scratch) {
    return WriteWholeFile(name, {FilePiece{bytes, size}}, scratch);
}

Result WriteNewFile(const std::string& path, const void* bytes, size_t size) {
    int error = 0;
    pc::FilePtr f = pc::open_new_file(path, error);
    if (!f) return CannotWrite(error == EEXIST ? Failure::NameTaken : Failure::CannotCreate, path, error);
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    errno = 0;
    const bool written = std::fwrite(bytes, 1, size, f.get()) == size;
    const bool closed = pc::dos_fclose_checked(f);
    if (written && closed) return Result::Ok();
    error = errno != 0 ? errno : EIO;
    unlink(path.c_str());  // made by us just now: nobody else's
    return CannotWrite(Failure::WriteFailed, path, error);
}

}  // namespace core

#include "pc/dos_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "pc/dosfs.h"

namespace pc {

int file_open_error = 0;

namespace {

// One handle's host file and the access it was opened for. Transfers go
// straight to the descriptor: the stream's buffer is never used, so a read
// after a write or a seek sees the file as it is.
struct OpenFile {
    FilePtr file;
    uint8_t mode = kOpenRead;
};

// Closed at exit by its destructors.
std::array<OpenFile, kFileHandles> open_files;

OpenFile* lookup(uint16_t handle) {
    if (handle < kFirstHandle || handle >= kFirstHandle + kFileHandles) return nullptr;
    OpenFile& f = open_files[handle - kFirstHandle];
    return f.file ? &f : nullptr;
}

int descriptor(const OpenFile& f) { return fileno(f.file.get()); }

// An open file of any kind but a regular one could wait or give no end.
bool is_regular(const FilePtr& f) {
    struct stat st;
    return fstat(fileno(f.get()), &st) == 0 && S_ISREG(st.st_mode);
}

FilePtr open_host(const char* name, uint8_t mode) {
    if (mode == kOpenRead) return open_regular(name, file_open_error);
    // Writing opens an existing file without cutting it, as DOS does. A
    // FIFO opened for reading and writing does not wait for a partner.
    errno = 0;
    FilePtr f = dos_fopen(name, "r+b");
    file_open_error = f ? 0 : (errno != 0 ? errno : ENOENT);
    if (f && !is_regular(f)) {
        f.reset();
        file_open_error = kNotRegularFile;
    }
    return f;
}

}  // namespace

FilePtr open_regular(const char* name, int& error) {
    FilePtr f = dos_open_regular(name != nullptr ? name : "", error);
    // A directory is the one kind of name the user most often gives by
    // mistake: it is called what it is.
    std::string host;
    struct stat st;
    if (!f && error == kNotRegularFile && dos_resolve(name != nullptr ? name : "", host) &&
        ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        error = EISDIR;
    return f;
}

uint16_t file_open(const char* name, uint8_t mode) {
    file_open_error = EINVAL;
    if (name == nullptr || mode > kOpenReadWrite) return 0;
    for (int i = 0; i < kFileHandles; ++i) {
        if (open_files[i].file) continue;
        FilePtr f = open_host(name, mode);
        if (!f) return 0;
        open_files[i] = OpenFile{std::move(f), mode};
        return static_cast<uint16_t>(kFirstHandle + i);
    }
    file_open_error = EMFILE;
    return 0;
}

std::string file_error_text(int error) { return dos_error_text(error); }

void file_close(uint16_t handle) {
    if (OpenFile* f = lookup(handle)) f->file.reset();
}

void file_close_if(uint16_t handle) {
    if (handle != 0) file_close(handle);
}

void file_close_all() {
    for (OpenFile& f : open_files) f.file.reset();
}

void reset_file_handles() {
    file_close_all();
    file_open_error = 0;
}

DosTransferResult dos_read(uint16_t handle, uint8_t* buffer, uint16_t length) {
    const OpenFile* f = lookup(handle);
    if (f == nullptr || f->mode == kOpenWrite) return {0, true};
    uint16_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(descriptor(*f), buffer + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {done, done == 0};
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return {done, false};
}

DosTransferResult dos_write(uint16_t handle, uint8_t* buffer, uint16_t length) {
    const OpenFile* f = lookup(handle);
    if (f == nullptr || f->mode == kOpenRead) return {0, true};
    uint16_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(descriptor(*f), buffer + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        // A full disk shows as a short count, as DOS gives it.
        if (n < 0) return {done, done == 0 && errno != ENOSPC};
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return {done, false};
}

int32_t file_transfer(DosTransfer service, uint16_t handle, uint8_t* buffer, int32_t count) {
    int32_t total = 0;
    while (count > 0) {
        const uint16_t piece = static_cast<uint16_t>(count < kFilePiece ? count : kFilePiece);
        const DosTransferResult r = service(handle, buffer, piece);
        if (r.carry) break;
        total += r.count;
        count -= r.count;
        if (r.count < piece) break;
        buffer += piece;
    }
    return total;
}

int32_t file_read(uint16_t handle, void* buffer, int32_t count) {
    return file_transfer(dos_read, handle, static_cast<uint8_t*>(buffer), count);
}

int32_t file_write(uint16_t handle, const void* buffer, int32_t count) {
    // The write service only reads from the buffer.
    return file_transfer(dos_write, handle, static_cast<uint8_t*>(const_cast<void*>(buffer)), count);
}

int32_t file_seek(uint16_t handle, int32_t offset, uint8_t origin) {
    const OpenFile* f = lookup(handle);
    if (f == nullptr || origin > kSeekEnd) return -1;
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const int fd = descriptor(*f);
    const off_t before = lseek(fd, 0, SEEK_CUR);
    if (before < 0) return -1;
    const off_t after = lseek(fd, offset, whence[origin]);
    if (after < 0) return -1;
    if (after > std::numeric_limits<int32_t>::max()) {
        lseek(fd, before, SEEK_SET);
        return -1;
    }
    return static_cast<int32_t>(after);
}

}  // namespace pc

/*
 * Gives each fuzz input a real file in one directory owned by this process, created lazily by
 * whichever of WriteInput or InInputDir runs first and removed with everything in it at exit.
 * WriteInput fills files there, InInputDir makes it the working directory for the duration of a
 * call, and Broken turns any failure into an abort.
 */
#include "input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {
namespace {

std::string made_dir;

void RemoveDir() {
    std::error_code ignored;
    std::filesystem::remove_all(made_dir, ignored);
}

// /dev/shm keeps every write in memory; elsewhere the temporary directory
// still works, only slower.
void MakeOwnDir() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : nullptr;
    if (base == nullptr) base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = std::string(base) + "/zentix-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the pattern string becomes the directory's name.
    if (mkdtemp(pattern.data()) == nullptr) Broken("no directory for the inputs");
    made_dir = pattern;
    std::atexit(RemoveDir);
}

}  // namespace

void WriteInput(const char* name, const uint8_t* data, size_t size) {
    if (made_dir.empty()) MakeOwnDir();
    const int fd = open((made_dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) Broken("cannot write the input file");
    size_t done = 0;
    // write may take fewer bytes than asked, so it loops; a zero return aborts instead of
    // spinning.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) Broken("cannot write the input file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// The old directory is opened before chdir, so the destructor can return by descriptor.
InInputDir::InInputDir() : back_(open(".", O_RDONLY | O_DIRECTORY)) {
    if (made_dir.empty()) MakeOwnDir();
    if (back_ < 0 || chdir(made_dir.c_str()) != 0) Broken("cannot enter the inputs' directory");
}

InInputDir::~InInputDir() {
    if (fchdir(back_) != 0) Broken("cannot leave the inputs' directory");
    close(back_);
}

void Broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::fflush(stderr);
    // The flush comes first because abort does not flush stdio streams.
    std::abort();
}

}  // namespace fuzz

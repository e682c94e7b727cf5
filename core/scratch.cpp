#include "core/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "pc/dosfs.h"

namespace {

// The directories in use, where a signal handler can reach them without
// taking a lock or memory: absolute paths in fixed arrays, each published by
// an atomic flag once written.
constexpr int kSlots = 8;
constexpr int kMaxWorkers = 256;
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
Slot slots[kSlots];
std::mutex slots_taken;

int TakeSlot(const std::string& path) {
    std::lock_guard lock(slots_taken);
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].used.load()) continue;
        if (path.size() >= sizeof slots[i].path) return -1;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].used.store(true);
        return i;
    }
    return -1;
}

// ---- What follows runs in a signal handler too: plain system calls only ----

// dir + "/" + name into out (PATH_MAX), never past its end.
void Join(char* out, const char* dir, const char* name) {
    size_t n = 0;
    for (const char* part : {dir, "/", name})
        for (const char* p = part; *p && n + 1 < PATH_MAX; ++p) out[n++] = *p;
    out[n] = '\0';
}

// Removes what is in `dir` (files, and at `depth` 0 the workers'
// directories with their files) and then `dir`. Everything in it is the
// run's own: the directory is private to it. Reads the entries with the
// system call itself, which takes no memory and no lock. True once the
// directory is gone.
bool RemoveTree(const char* dir, int depth = 0) {
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        char path[PATH_MAX];
        long got;
        while ((got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                Join(path, dir, name);
                // Some file systems do not tell the kind: a file is unlinked,
                // what is left is a worker's directory.
                if (entry->d_type != DT_DIR && unlink(path) == 0) continue;
                if (depth == 0) RemoveTree(path, 1);
            }
        }
        close(fd);
    }
    return rmdir(dir) == 0 || errno == ENOENT;
}

// Set before anything is removed, and never cleared: the program is ending.
std::atomic<bool> ending{false};

void OnSignal(int sig) {
    ending.store(true);
    for (Slot& slot : slots) {
        // Workers may still be writing: a file made after its name was
        // passed keeps the directory, so go round again.
        if (!slot.used.exchange(false)) continue;
        for (int round = 0; round < 100 && !RemoveTree(slot.path); ++round) {
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

ScratchDir::ScratchDir(int workers) {
    char name[] = "ZENTX-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        const int error = errno;
        char cwd[PATH_MAX];
        const std::string here = getcwd(cwd, sizeof cwd) ? cwd : "";
        made_ = Result::Fail("Unable to write in this directory.", Access::Write, here.empty() ? "." : here,
                             pc::dos_error_text(error));
        return;
    }
    char cwd[PATH_MAX];
    const std::string absolute = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + name : std::string(name);
    prefix_ = std::string(name) + "/";
    // Published before anything is put in it: a signal from here on finds it.
    slot_ = TakeSlot(absolute);
    if (workers > 1) {
        for (int k = 1; k <= workers && k < kMaxWorkers; ++k) {
            const std::string dir = prefix_ + std::to_string(k);
            if (mkdir(dir.c_str(), 0700) != 0) {
                workers_.clear();  // nowhere to put their tables: one frame at a time
                break;
            }
            workers_.push_back(dir + "/");
        }
    }
}

ScratchDir::~ScratchDir() {
    if (prefix_.empty()) return;
    const std::string dir = prefix_.substr(0, prefix_.size() - 1);
    static_cast<void>(RemoveTree(dir.c_str()));
    // Withdrawn only once emptied: a signal during the removal finishes it
    // rather than ending the program half way through.
    if (slot_ >= 0) slots[slot_].used.store(false);
}

bool ScratchEnding() { return ending.load(); }

void InstallScratchCleanup() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // One at a time: a second signal during the removal would end the
    // program before the first had finished it.
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

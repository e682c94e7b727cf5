#include "core/scratch.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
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
    int workers = 0;
};
Slot slots[kSlots];
std::mutex slots_taken;

int TakeSlot(const std::string& path, int workers) {
    std::lock_guard lock(slots_taken);
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].used.load()) continue;
        if (path.size() >= sizeof slots[i].path) return -1;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].workers = workers;
        slots[i].used.store(true);
        return i;
    }
    return -1;
}

// ---- What follows runs in a signal handler too: plain system calls only ----

// dir + "/" + a + b into out (PATH_MAX), never past its end.
void Join(char* out, const char* dir, const char* a, const char* b = "") {
    size_t n = 0;
    for (const char* part : {dir, "/", a, b})
        for (const char* p = part; *p && n + 1 < PATH_MAX; ++p) out[n++] = *p;
    out[n] = '\0';
}

void RemoveNames(const char* dir) {
    char path[PATH_MAX];
    char table[] = "MTX0.DAT";
    for (char d = '1'; d <= '6'; ++d) {
        table[3] = d;
        Join(path, dir, table);
        unlink(path);
    }
    Join(path, dir, "MORPH.$$$");
    unlink(path);
    char frame[] = "MORPH000.TFM";
    for (int a = 1; a <= 999; ++a) {
        frame[5] = static_cast<char>('0' + a / 100);
        frame[6] = static_cast<char>('0' + a / 10 % 10);
        frame[7] = static_cast<char>('0' + a % 10);
        for (const char* ext : {"TFM", "$$$"}) {
            std::memcpy(frame + 9, ext, 3);
            Join(path, dir, frame);
            unlink(path);
        }
    }
}

// True once the directory is gone.
bool RemoveTree(const char* dir, int workers) {
    char sub[PATH_MAX];
    char number[8];
    for (int k = 1; k <= workers && k < kMaxWorkers; ++k) {
        int n = 0;
        for (int v = k; v > 0; v /= 10) ++n;
        number[n] = '\0';
        for (int v = k, i = n - 1; i >= 0; v /= 10, --i) number[i] = static_cast<char>('0' + v % 10);
        Join(sub, dir, number);
        RemoveNames(sub);
        rmdir(sub);
    }
    RemoveNames(dir);
    return rmdir(dir) == 0 || errno == ENOENT;
}

void OnSignal(int sig) {
    for (Slot& slot : slots) {
        // Workers may still be writing: a file made after its name was
        // passed keeps the directory, so go round again.
        if (!slot.used.exchange(false)) continue;
        for (int round = 0; round < 100 && !RemoveTree(slot.path, slot.workers); ++round) {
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
        const std::string here = pc::dos_getcwd();
        made_ = Result::Fail("Unable to write in this directory.", Access::Write, here.empty() ? "." : here,
                             pc::dos_error_text(error));
        return;
    }
    char cwd[PATH_MAX];
    const std::string absolute = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + name : std::string(name);
    prefix_ = std::string(name) + "/";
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
    slot_ = TakeSlot(absolute, static_cast<int>(workers_.size()));
}

ScratchDir::~ScratchDir() {
    if (prefix_.empty()) return;
    if (slot_ >= 0) slots[slot_].used.store(false);
    const std::string dir = prefix_.substr(0, prefix_.size() - 1);
    static_cast<void>(RemoveTree(dir.c_str(), static_cast<int>(workers_.size())));
}

void InstallScratchCleanup() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

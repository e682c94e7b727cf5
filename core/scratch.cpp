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
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dosfs.h"

using namespace base;

namespace core {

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

// ---- Who a directory belongs to, and the sweep of those left behind ----

constexpr const char* kNamePrefix = "ZENTX-";
constexpr const char* kOwnerFile = "owner";

// A whole small file, or empty when it cannot be read. Never through a link.
std::string ReadSmallFile(int dir_fd, const char* name) {
    const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[512];
    std::string text;
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || text.size() > 4096) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

// When the process began, in clock ticks after boot: with the process id it
// tells a process apart from a later one that was given the same id.
// 0 when the host does not say.
unsigned long long StartTime(pid_t pid) {
    const std::string stat = ReadSmallFile(AT_FDCWD, ("/proc/" + std::to_string(pid) + "/stat").c_str());
    // The command name may hold anything, brackets and spaces too: the
    // fields are counted from after its closing bracket, the third field.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n == 22) return std::strtoull(field.c_str(), nullptr, 10);
    }
    return 0;
}

std::string FirstWord(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    return in >> word ? word : "-";
}

// The machine and its boot: a process id means something only on the
// machine that gave it, and only until that machine starts again.
std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "-";
    return FirstWord(name);
}
std::string BootId() { return FirstWord(ReadSmallFile(AT_FDCWD, "/proc/sys/kernel/random/boot_id")); }

struct OwnerRecord {
    long long pid = 0;
    unsigned long long start = 0;  // 0: not known
    std::string boot, host;
};

std::string OwnerText(const OwnerRecord& r) {
    return std::to_string(r.pid) + " " + std::to_string(r.start) + " " + r.boot + " " + r.host + "\n";
}

bool ParseOwner(const std::string& text, OwnerRecord& r) {
    if (text.empty() || text.back() != '\n') return false;  // not yet whole
    std::istringstream in(text);
    return static_cast<bool>(in >> r.pid >> r.start >> r.boot >> r.host) && r.pid > 0;
}

OwnerRecord ThisProcess() {
    OwnerRecord r;
    r.pid = getpid();
    r.start = StartTime(getpid());
    r.boot = BootId();
    r.host = HostName();
    return r;
}

// True only when the owner is certainly gone: its machine has started again
// since, or no process has its id, or the one that has began at another
// time. An owner on another machine, or one this machine cannot tell about,
// is taken as alive.
bool OwnerGone(const OwnerRecord& owner, const OwnerRecord& self) {
    if (owner.host != self.host) return false;
    if (owner.boot != "-" && self.boot != "-" && owner.boot != self.boot) return true;
    if (owner.pid > INT_MAX) return false;
    const pid_t pid = static_cast<pid_t>(owner.pid);
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    if (owner.start == 0) return false;
    const unsigned long long now = StartTime(pid);
    return now != 0 && now != owner.start;
}

// Our own name: the prefix and the six letters or digits mkdtemp gives.
bool ScratchName(const char* name) {
    const size_t prefix = std::strlen(kNamePrefix);
    if (std::strncmp(name, kNamePrefix, prefix) != 0 || std::strlen(name) != prefix + 6) return false;
    for (const char* p = name + prefix; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Empties the directory open as `fd` and removes it from `parent`, going
// down into the workers' directories but no further, and never following a
// link: a link inside is removed as a link.
void RemoveAt(int parent, const char* name, int fd, int depth) {
    if (DIR* dir = fdopendir(fd)) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            const char* n = entry->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
            names.emplace_back(n);
        }
        for (const std::string& n : names) {
            struct stat st;
            if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISDIR(st.st_mode)) {
                unlinkat(fd, n.c_str(), 0);
            } else if (depth == 0) {
                const int sub = openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) RemoveAt(fd, n.c_str(), sub, 1);
            }
        }
        closedir(dir);  // closes fd
    } else {
        close(fd);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes the directories of runs that ended without removing their own (a
// signal that cannot be caught, a power cut): ours by name and by owner
// record, in the current directory only, and only once their owner is gone.
void SweepAbandoned() {
    const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0) return;
    DIR* listing = fdopendir(dup(here));
    if (listing == nullptr) {
        close(here);
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(listing)) {
        if (ScratchName(entry->d_name)) candidates.emplace_back(entry->d_name);
    }
    closedir(listing);
    const OwnerRecord self = ThisProcess();
    for (const std::string& name : candidates) {
        const int fd = openat(here, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        OwnerRecord owner;
        // Only a directory of our own user that says whose it is.
        if (fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
            !ParseOwner(ReadSmallFile(fd, kOwnerFile), owner) || !OwnerGone(owner, self)) {
            close(fd);
            continue;
        }
        RemoveAt(here, name.c_str(), fd, 0);
    }
    close(here);
}

// Writes the owner record into the new directory `dir`. A failure only
// means a later run will not sweep it.
void RecordOwner(const char* dir) {
    const int at = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) return;
    const int fd = openat(at, kOwnerFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(at);
    if (fd < 0) return;
    const std::string text = OwnerText(ThisProcess());
    // One write: a reader finds the record whole or without its line end.
    const ssize_t written = write(fd, text.data(), text.size());
    static_cast<void>(written);
    close(fd);
}

}  // namespace

ScratchDir::ScratchDir(int workers) {
    SweepAbandoned();
    char name[] = "ZENTX-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        const int error = errno;
        char cwd[PATH_MAX];
        const std::string here = getcwd(cwd, sizeof cwd) ? cwd : "";
        made_ = Result::Fail(Failure::CannotCreate, "Unable to write in this directory.", Access::Write,
                             here.empty() ? "." : here, pc::dos_error_text(error));
        return;
    }
    char cwd[PATH_MAX];
    const std::string absolute = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + name : std::string(name);
    prefix_ = std::string(name) + "/";
    // Published before anything is put in it: a signal from here on finds it.
    slot_ = TakeSlot(absolute);
    RecordOwner(name);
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
    // Every signal that ends a program unless it is caught, but the two
    // ignored below. Those a program is killed with come first; the ones a
    // fault raises are taken only where nobody else (a sanitizer) has
    // taken them already, and end the program as they would have.
    std::vector<int> ends = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGSTKFLT, SIGIO};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ends.push_back(sig);
    const int faults[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
    for (int sig : faults) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL)
            ends.push_back(sig);
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // One at a time: a second signal during the removal would end the
    // program before the first had finished it.
    sigemptyset(&action.sa_mask);
    for (int sig : ends) sigaddset(&action.sa_mask, sig);
    for (int sig : ends) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace core

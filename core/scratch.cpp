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
#include <string_view>
#include <vector>

#include "core/outfile.h"
#include "pc/dosfs.h"

using namespace base;

namespace core {

namespace {

// The directories in use, where a signal handler can reach them without
// taking a lock or memory: the descriptors of each and of its folder, what
// it is and its name, in fixed arrays, each published by an atomic flag
// once written.
constexpr int kSlots = 8;
constexpr int kMaxWorkers = 256;
struct Slot {
    std::atomic<bool> used{false};
    int folder = -1, dir = -1;
    dev_t device = 0;
    ino_t inode = 0;
    char name[16] = {};
};
Slot slots[kSlots];
std::mutex slots_taken;

int TakeSlot(int folder, int dir, const struct stat& st, const std::string& name) {
    std::lock_guard lock(slots_taken);
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[i];
        if (slot.used.load()) continue;
        if (name.size() >= sizeof slot.name) return -1;
        slot.folder = folder;
        slot.dir = dir;
        slot.device = st.st_dev;
        slot.inode = st.st_ino;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.used.store(true);
        return i;
    }
    return -1;
}

// ---- What follows runs in a signal handler too: plain system calls only ----

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes what is in the directory open as `fd`: files, and at `depth` 0
// the workers' directories with their files. Everything in it is the run's
// own (the directory is private to it), and nothing is reached by a path:
// a link inside is removed as a link. Reads the entries with the system
// call itself, which takes no memory and no lock, and reads them again
// while a reading finds something to remove: removing while reading may
// pass an entry over, and a worker may still be adding one.
void EmptyDirectory(int fd, int depth) {
    alignas(8) char buffer[4096];
    for (int round = 0; round < 100; ++round) {
        if (lseek(fd, 0, SEEK_SET) != 0) return;
        bool found = false, removed = false;
        long got;
        while ((got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (IsDots(name)) continue;
                found = true;
                // Some file systems do not tell the kind: a file is unlinked,
                // what is left is a worker's directory.
                if (entry->d_type != DT_DIR && unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (depth > 0) continue;
                const int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) continue;
                EmptyDirectory(sub, depth + 1);
                close(sub);
                if (unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
        if (!found || !removed) return;
    }
}

// Empties the directory open as `fd` and takes `name` out of the folder
// open as `folder`, but only while that name is still this directory
// (`device`, `inode`): one renamed away and replaced by a link or by
// another directory loses only what it held itself, and what took its
// name is left as it is. True once the name no longer is the directory.
bool RemoveDirectory(int folder, const char* name, int fd, dev_t device, ino_t inode, int depth) {
    EmptyDirectory(fd, depth);
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode) || st.st_dev != device || st.st_ino != inode) return true;
    return unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool RemoveSlot(const Slot& slot) {
    return RemoveDirectory(slot.folder, slot.name, slot.dir, slot.device, slot.inode, 0);
}

// Set before anything is removed, and never cleared: the program is ending.
std::atomic<bool> ending{false};

void OnSignal(int sig) {
    ending.store(true);
    for (Slot& slot : slots) {
        // Workers may still be writing: a file made after its name was
        // passed keeps the directory, so go round again.
        if (!slot.used.exchange(false)) continue;
        for (int round = 0; round < 100 && !RemoveSlot(slot); ++round) {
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

// The process-id namespace ("pid:[4026531836]"): a process id means
// something only in the namespace that gave it, and a run in a container or
// sandbox on the same machine and boot has ids of its own.
std::string PidNamespace() {
    char text[128];
    const ssize_t got = readlink("/proc/self/ns/pid", text, sizeof text - 1);
    if (got <= 0) return "-";
    return FirstWord(std::string(text, static_cast<size_t>(got)));
}

struct OwnerRecord {
    long long pid = 0;
    unsigned long long start = 0;  // 0: not known
    std::string boot, host;
    std::string pid_namespace = "-";  // "-": not known
};

std::string OwnerText(const OwnerRecord& r) {
    return std::to_string(r.pid) + " " + std::to_string(r.start) + " " + r.boot + " " + r.host + " " +
           r.pid_namespace + "\n";
}

// A record that does not say its namespace (an older run's) is read with
// the namespace not known.
bool ParseOwner(const std::string& text, OwnerRecord& r) {
    if (text.empty() || text.back() != '\n') return false;  // not yet whole
    std::istringstream in(text);
    if (!(in >> r.pid >> r.start >> r.boot >> r.host) || r.pid <= 0) return false;
    if (!(in >> r.pid_namespace)) r.pid_namespace = "-";
    return true;
}

OwnerRecord ThisProcess() {
    OwnerRecord r;
    r.pid = getpid();
    r.start = StartTime(getpid());
    r.boot = BootId();
    r.host = HostName();
    r.pid_namespace = PidNamespace();
    return r;
}

// True only when the owner is certainly gone: its machine has started again
// since, or, in this same process-id namespace, no process has its id, or
// the one that has began at another time. An owner on another machine, in
// another namespace, or one whose namespace or process this machine cannot
// tell about, is taken as alive.
bool OwnerGone(const OwnerRecord& owner, const OwnerRecord& self) {
    if (owner.host != self.host) return false;
    if (owner.boot != "-" && self.boot != "-" && owner.boot != self.boot) return true;
    if (owner.pid_namespace == "-" || owner.pid_namespace != self.pid_namespace) return false;
    if (owner.pid > INT_MAX) return false;
    const pid_t pid = static_cast<pid_t>(owner.pid);
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    if (owner.start == 0) return false;
    const unsigned long long now = StartTime(pid);
    return now != 0 && now != owner.start;
}

// Our own name: the prefix and six letters or digits.
bool ScratchName(std::string_view name) {
    if (!name.starts_with(kNamePrefix) || name.size() != std::strlen(kNamePrefix) + 6) return false;
    for (const char letter : name.substr(std::strlen(kNamePrefix))) {
        const unsigned char c = static_cast<unsigned char>(letter);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes the directories of runs that ended without removing their own (a
// signal that cannot be caught, a power cut): ours by name and by owner
// record, in the folder open as `folder` only, and only once their owner is
// gone. Each is opened without following a link and removed through its
// descriptor.
void SweepAbandoned(int folder) {
    // The listing the run's case-blind search keeps, when it keeps one: in a
    // folder of thousands the run then reads the folder once, not twice.
    std::vector<std::string> candidates;
    pc::dos_each_name(folder, [&](std::string_view name) {
        if (ScratchName(name)) candidates.emplace_back(name);
    });
    if (candidates.empty()) return;  // what this process is takes reading several files
    const OwnerRecord self = ThisProcess();
    for (const std::string& name : candidates) {
        const int fd = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        OwnerRecord owner;
        // Only a directory of our own user that says whose it is.
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
            ParseOwner(ReadSmallFile(fd, kOwnerFile), owner) && OwnerGone(owner, self))
            RemoveDirectory(folder, name.c_str(), fd, st.st_dev, st.st_ino, 0);
        close(fd);
    }
}

// Writes the owner record into the new directory open as `dir`. A failure
// only means a later run will not sweep it.
void RecordOwner(int dir) {
    const int fd = openat(dir, kOwnerFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = OwnerText(ThisProcess());
    // One write: a reader finds the record whole or without its line end.
    const ssize_t written = write(fd, text.data(), text.size());
    static_cast<void>(written);
    close(fd);
}

}  // namespace

ScratchDir::ScratchDir(const std::string& folder, int workers) {
    const std::string where = folder.empty() ? "." : folder;
    const auto fail = [&](int error) {
        char cwd[PATH_MAX];
        const std::string here = where != "." ? where : getcwd(cwd, sizeof cwd) ? cwd : ".";
        made_ = Result::Fail(Failure::CannotCreate, "Unable to write in this directory.", Access::Write, here,
                             pc::dos_error_text(error));
    };
    folder_fd_ = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) {
        fail(errno);
        return;
    }
    SweepAbandoned(folder_fd_);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        name_ = kNamePrefix + RandomLetters();
        error = mkdirat(folder_fd_, name_.c_str(), 0700) == 0 ? 0 : errno;
    }
    // Opened as made: a name that is now a link, or a directory that is not
    // ours and private, was put there by someone else since.
    struct stat st;
    if (error == 0) {
        dir_fd_ = openat(folder_fd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir_fd_ < 0) {
            error = errno == ELOOP || errno == ENOTDIR ? EEXIST : errno;
        } else if (fstat(dir_fd_, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
            error = EEXIST;
        }
    }
    if (error != 0) {
        if (dir_fd_ >= 0) close(dir_fd_);
        close(folder_fd_);
        dir_fd_ = folder_fd_ = -1;
        name_.clear();
        fail(error);
        return;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    prefix_ = (where == "." ? "" : where.back() == '/' ? where : where + "/") + name_ + "/";
    // Published before anything is put in it: a signal from here on finds it.
    slot_ = TakeSlot(folder_fd_, dir_fd_, st, name_);
    RecordOwner(dir_fd_);
    if (workers > 1) {
        for (int k = 1; k <= workers && k < kMaxWorkers; ++k) {
            const std::string sub = std::to_string(k);
            if (mkdirat(dir_fd_, sub.c_str(), 0700) != 0) {
                workers_.clear();  // nowhere to put their tables: one frame at a time
                break;
            }
            workers_.push_back(prefix_ + sub + "/");
        }
    }
}

ScratchDir::~ScratchDir() {
    if (dir_fd_ < 0) return;
    static_cast<void>(RemoveDirectory(folder_fd_, name_.c_str(), dir_fd_, static_cast<dev_t>(device_),
                                      static_cast<ino_t>(inode_), 0));
    // Withdrawn only once emptied: a signal during the removal finishes it
    // rather than ending the program half way through. A signal that took
    // the slot meanwhile is using the descriptors as the program ends.
    if (slot_ < 0 || slots[slot_].used.exchange(false)) {
        close(dir_fd_);
        close(folder_fd_);
    }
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

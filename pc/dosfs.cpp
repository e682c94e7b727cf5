// DOS names on the host file system: drive C: is the host root, separators
// may be backslashes, and names are found without regard to case.
#include "pc/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace pc {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_blind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Takes a drive prefix off `name`. False for any drive but C:.
bool strip_drive(std::string_view& name) {
    if (name.size() >= 2 && name[1] == ':') {
        if (fold(name[0]) != 'c') return false;
        name.remove_prefix(2);
    }
    return true;
}

std::string join(const std::string& dir, std::string_view leaf) {
    if (dir.empty()) return std::string(leaf);
    std::string out = dir;
    if (out.back() != '/') out += '/';
    out += leaf;
    return out;
}

std::atomic<long> listings{0};

// Names in a host directory, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& dir) {
    ++listings;
    std::vector<std::string> names;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return names;
    while (const dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool entry_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A hash of a name that all its spellings in other cases share.
uint64_t blind_hash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(fold(c))) * 1099511628211ull;
    return h;
}

// What a host name names, whatever name it was reached by.
std::optional<FileIdentity> host_identity(const std::string& host) {
    struct stat st;
    if (stat(host.empty() ? "." : host.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{.device = static_cast<uint64_t>(st.st_dev),
                        .inode = static_cast<uint64_t>(st.st_ino)};
}

// The listings kept while a CaseBlindListings lives, for each directory
// (by its identity, whatever name it was reached by): every name in one
// buffer, and their case-blind hashes in order with where each name
// starts. A folder of thousands of names takes a few allocations, not
// thousands.
struct Listing {
    std::string names;                                 // each followed by a NUL
    std::vector<std::pair<uint64_t, uint32_t>> index;  // hash, offset in `names`; sorted
};
std::mutex kept_lock;
int keepers = 0;
std::map<FileIdentity, Listing> kept;

// Lists the directory open as `dir_fd`, through a descriptor of its own so
// that no other reader's place moves.
Listing make_listing(int dir_fd) {
    ++listings;
    Listing l;
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return l;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return l;
    }
    while (const dirent* e = readdir(d)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == ".." || l.names.size() > UINT32_MAX - n.size() - 1) continue;
        l.index.emplace_back(blind_hash(n), static_cast<uint32_t>(l.names.size()));
        l.names.append(n);
        l.names.push_back('\0');
    }
    closedir(d);
    std::sort(l.index.begin(), l.index.end());
    return l;
}

// The names in `dir` that equal `leaf` but for case, in sorted order.
std::vector<std::string> blind_matches(const std::string& dir, std::string_view leaf) {
    {
        std::lock_guard lock(kept_lock);
        const std::optional<FileIdentity> key = keepers > 0 ? host_identity(dir) : std::nullopt;
        if (key) {
            const uint64_t h = blind_hash(leaf);
            for (int round = 0; round < 2; ++round) {
                auto at = kept.find(*key);
                if (at == kept.end()) {
                    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    at = kept.emplace(*key, fd < 0 ? Listing{} : make_listing(fd)).first;
                    if (fd >= 0) close(fd);
                }
                const Listing& l = at->second;
                std::vector<std::string> out;
                for (auto i =
                         std::lower_bound(l.index.begin(), l.index.end(), std::make_pair(h, uint32_t{0}));
                     i != l.index.end() && i->first == h; ++i) {
                    const char* n = l.names.data() + i->second;
                    if (same_blind(n, leaf)) out.emplace_back(n);
                }
                std::sort(out.begin(), out.end());
                bool all_there = true;
                for (const std::string& n : out) all_there = all_there && entry_exists(join(dir, n));
                if (all_there) return out;
                kept.erase(at);  // changed since it was listed: once more
            }
        }
    }
    std::vector<std::string> out;
    for (std::string& n : list_dir(dir))
        if (same_blind(n, leaf)) out.push_back(std::move(n));
    return out;
}

// The entry of `dir` that `leaf` names: as written when it exists, else the
// first case-blind match in sorted order. Empty when there is none.
std::string match_entry(const std::string& dir, std::string_view leaf, bool want_directory) {
    std::string exact = join(dir, leaf);
    if (entry_exists(exact) && (!want_directory || is_directory(exact))) return std::string(leaf);
    for (const std::string& n : blind_matches(dir, leaf)) {
        if (want_directory && !is_directory(join(dir, n))) continue;
        return n;
    }
    return {};
}

// DOS-style wildcard match without regard to case: '*' takes any run of
// characters, '?' one character other than the dot, or nothing where the
// name's part ends; a pattern ending in ".*" also takes names without a dot.
bool wild(std::string_view p, std::string_view n) {
    while (!p.empty()) {
        char c = p.front();
        if (c == '*') {
            p.remove_prefix(1);
            for (size_t k = 0; k <= n.size(); ++k)
                if (wild(p, n.substr(k))) return true;
            return false;
        }
        if (c == '?') {
            if (!n.empty() && n.front() != '.' && wild(p.substr(1), n.substr(1))) return true;
            if (n.empty() || n.front() == '.') {
                p.remove_prefix(1);
                continue;
            }
            return false;
        }
        if (n.empty() || fold(c) != fold(n.front())) return false;
        p.remove_prefix(1);
        n.remove_prefix(1);
    }
    return n.empty();
}

bool wild_match(std::string_view pattern, std::string_view name) {
    if (wild(pattern, name)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return wild(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

std::string confined_root;  // canonical; empty when names may go anywhere

// Whether `host` lies in the confinement, once its links and dots are followed.
bool within_confinement(const std::string& host) {
    if (confined_root.empty()) return true;
    std::error_code ec;
    const std::string real =
        std::filesystem::weakly_canonical(std::filesystem::absolute(host, ec), ec).string();
    if (ec) return false;
    return real == confined_root ||
           (real.size() > confined_root.size() && real.compare(0, confined_root.size(), confined_root) == 0 &&
            real[confined_root.size()] == '/');
}

// Whether the host directory `dir` is the root, however it is named.
bool is_host_root(const std::string& dir) {
    const std::optional<FileIdentity> here = host_identity(dir);
    return here && here == host_identity("/");
}

}  // namespace

CaseBlindListings::CaseBlindListings() {
    std::lock_guard lock(kept_lock);
    ++keepers;
}

CaseBlindListings::~CaseBlindListings() {
    std::lock_guard lock(kept_lock);
    if (--keepers == 0) kept.clear();
}

long dos_directory_listings() { return listings.load(); }

void dos_each_name(int dir_fd, const std::function<void(std::string_view)>& each) {
    auto visit = [&](const Listing& l) {
        for (const auto& [hash, offset] : l.index) each(l.names.data() + offset);
    };
    std::lock_guard lock(kept_lock);
    struct stat st;
    if (keepers == 0 || fstat(dir_fd, &st) != 0) {
        visit(make_listing(dir_fd));
        return;
    }
    const FileIdentity key{.device = static_cast<uint64_t>(st.st_dev),
                           .inode = static_cast<uint64_t>(st.st_ino)};
    auto at = kept.find(key);
    if (at == kept.end()) at = kept.emplace(key, make_listing(dir_fd)).first;
    visit(at->second);
}

bool dos_resolve(std::string_view name, std::string& host, bool for_create) {
    host.clear();
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    if (!strip_drive(name)) return false;

    std::string path;
    if (!name.empty() && is_sep(name.front())) path = "/";

    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || is_sep(name[i])) {
            if (i > start) parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }

    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string found = match_entry(path, parts[i], !last);
        if (found.empty()) {
            // A new file keeps its name as written, in a directory that exists.
            if (!(last && for_create && is_directory(path))) return false;
            found = std::string(parts[i]);
        }
        path = join(path, found);
    }
    host = path.empty() ? "." : path;
    if (!within_confinement(host)) {
        host.clear();
        return false;
    }
    return true;
}

void dos_confine(const std::string& root) {
    std::error_code ec;
    confined_root = root.empty() ? std::string() : std::filesystem::weakly_canonical(root, ec).string();
}

FilePtr dos_fopen(std::string_view name, const char* mode) {
    if (!mode) return nullptr;
    std::string_view m = mode;
    bool creates = m.find('w') != std::string_view::npos || m.find('a') != std::string_view::npos;
    std::string host;
    if (!dos_resolve(name, host, creates)) return nullptr;
    FilePtr f(std::fopen(host.c_str(), mode));
    // The host opens a directory for reading; DOS does not.
    struct stat st;
    if (f && (fstat(fileno(f.get()), &st) != 0 || S_ISDIR(st.st_mode))) f.reset();
    return f;
}

FilePtr dos_open_regular(std::string_view name, int& error) {
    error = 0;
    std::string host;
    if (!dos_resolve(name, host)) {
        error = ENOENT;
        return nullptr;
    }
    // Without O_NONBLOCK opening a FIFO that nobody writes to waits for ever.
    const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = kNotRegularFile;
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FilePtr f(fdopen(fd, "rb"));
    if (!f) {
        error = errno;
        close(fd);
    }
    return f;
}

std::string dos_error_text(int error) {
    if (error == kNotRegularFile) return "Not a regular file";
    return std::strerror(error);
}

bool dos_fclose_checked(FilePtr& f) {
    if (!f) return false;
    bool ok = std::fflush(f.get()) == 0 && !std::ferror(f.get());
    if (std::fclose(f.release()) != 0) ok = false;
    return ok;
}

FilePtr open_new_file(const std::string& host, int& error, unsigned mode) {
    error = 0;
    const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    FilePtr f(fdopen(fd, "w+b"));
    if (!f) {
        error = errno;
        close(fd);
        unlink(host.c_str());  // made by us just now: nobody else's
    }
    return f;
}

bool dos_exists(std::string_view name) {
    std::string host;
    return dos_resolve(name, host) && access(host.c_str(), F_OK) == 0;
}

bool dos_delete(std::string_view name) {
    std::string host;
    return dos_resolve(name, host) && unlink(host.c_str()) == 0;
}

bool dos_rename(std::string_view from, std::string_view to) {
    std::string src, dst;
    if (!dos_resolve(from, src) || !dos_resolve(to, dst, true)) return false;
    return std::rename(src.c_str(), dst.c_str()) == 0;
}

std::optional<FileIdentity> dos_file_identity(std::string_view name) {
    std::string host;
    if (!dos_resolve(name, host)) return std::nullopt;
    return host_identity(host);
}

bool dos_same_file(std::string_view a, std::string_view b) {
    const std::optional<FileIdentity> first = dos_file_identity(a);
    return first && first == dos_file_identity(b);
}

bool dos_chdir(std::string_view name) {
    if (name.empty()) return false;
    std::string_view rest = name;
    if (!strip_drive(rest)) return false;
    if (rest.empty()) return true;  // "C:" alone selects the drive we are on
    std::string host;
    return dos_resolve(name, host) && is_directory(host) && chdir(host.c_str()) == 0;
}

std::string dos_getcwd() {
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    if (ec || cwd.empty() || cwd.front() != '/') return {};
    std::string out = "C:\\";
    for (size_t i = 1; i < cwd.size(); ++i) out += cwd[i] == '/' ? '\\' : cwd[i];
    return out;
}

int dos_getdrive() { return 2; }

bool dos_drive_exists(int drive) { return drive == 2; }

bool dos_findfirst(std::string_view pattern, uint8_t attrib, FindState& st, FindData& out) {
    st.entries.clear();
    st.next = 0;
    if (pattern.empty() || pattern.find('\0') != std::string_view::npos) return false;

    std::string_view rest = pattern;
    if (!strip_drive(rest)) return false;
    size_t cut = rest.find_last_of("\\/");
    std::string_view leaf = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    if (leaf.empty()) return false;

    std::string dir;
    if (cut == std::string_view::npos) {
        dir = ".";
    } else if (cut == 0) {
        dir = "/";
    } else if (!dos_resolve(rest.substr(0, cut), dir)) {
        return false;
    }
    if (!is_directory(dir) || !within_confinement(dir)) return false;

    bool want_dirs = (attrib & kAttrDirectory) != 0;
    if (want_dirs && !is_host_root(dir)) {
        for (const char* dots : {".", ".."})
            if (wild_match(leaf, dots)) st.entries.push_back({dots, kAttrDirectory, 0});
    }
    for (const std::string& n : list_dir(dir)) {
        if (!wild_match(leaf, n)) continue;
        struct stat s;
        if (stat(join(dir, n).c_str(), &s) != 0) continue;
        if (S_ISDIR(s.st_mode)) {
            if (want_dirs) st.entries.push_back({n, kAttrDirectory, 0});
        } else if (S_ISREG(s.st_mode)) {
            // Devices and pipes are left out: opening one could block.
            uint64_t size = static_cast<uint64_t>(s.st_size);
            uint32_t dos_size = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
            st.entries.push_back({n, 0, dos_size});
        }
    }
    return dos_findnext(st, out);
}

bool dos_findnext(FindState& st, FindData& out) {
    if (st.next >= st.entries.size()) return false;
    out = st.entries[st.next++];
    return true;
}

}  // namespace pc

// Files and directories in DOS style on the host file system.
// Names may use backslashes and a drive prefix; C: is the root of the host
// file system and the only drive. A name that does not exist as written is
// matched without regard to case, component by component.
#pragma once
#include <compare>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Host path for a DOS name. With for_create, the last component need not
// exist (its directory must). False when the name cannot name a host file
// (another drive, a missing directory, an empty name).
bool dos_resolve(std::string_view name, std::string& host, bool for_create = false);

// Confines every name to the host directory `root` (absolute) and what
// lies beneath it: a name that resolves elsewhere, through a drive, a
// leading backslash, "..", or a link, resolves to nothing, as a name on a
// missing drive does. For the interface's fuzzing, where any name can be
// typed; an empty root lifts the confinement.
void dos_confine(const std::string& root);

// While one of these lives, the case-blind search lists a directory once
// and answers from that listing afterwards, instead of listing it for every
// name that does not exist as written: a run that makes hundreds of new
// files in a folder of thousands would otherwise read the folder for each.
// A name found in the listing that has gone since lists the directory
// again; a file another program adds meanwhile under another case is not
// seen until the last of these ends. Safe to use from several threads.
class CaseBlindListings {
  public:
    CaseBlindListings();
    ~CaseBlindListings();
    CaseBlindListings(const CaseBlindListings&) = delete;
    CaseBlindListings& operator=(const CaseBlindListings&) = delete;
};
// How often a directory has been listed by these services in this process:
// what CaseBlindListings saves can be counted.
long dos_directory_listings();
// Calls `each` with every name in the directory open as `dir_fd` but "."
// and "..", in no set order. While a CaseBlindListings lives the names
// come from the listing the case-blind search keeps (made now when there is
// none), so a run that looks through its folder and then makes new names
// in it reads the folder once: in a folder of thousands that reading is
// most of what the folder costs the run. `each` must not call back into
// these services.
void dos_each_name(int dir_fd, const std::function<void(std::string_view)>& each);

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// fopen through dos_resolve; modes as fopen ("rb", "wb", "r+b", "ab").
// Null on failure.
FilePtr dos_fopen(std::string_view name, const char* mode);
// Opens an existing regular file for reading, without waiting on a FIFO or
// a device whatever it is. Null on failure, with `error` an errno value or
// kNotRegularFile (a directory, FIFO, device or socket stands there).
constexpr int kNotRegularFile = -1;
FilePtr dos_open_regular(std::string_view name, int& error);
// The reason for an `error` of dos_open_regular, as the host words it.
std::string dos_error_text(int error);
// Closes and reports whether everything written reached the file.
bool dos_fclose_checked(FilePtr& f);
// Makes `host` (a host name) a new file open for writing (and for reading
// back: a writer may go over what it wrote), only where
// nothing is, a link included (a link pointing nowhere would otherwise make
// its target wherever it points): whatever has the name is never written
// through or over. Null on failure, with `error` an errno value, EEXIST
// when the name is taken; then nothing was made.
FilePtr open_new_file(const std::string& host, int& error, unsigned mode = 0666);

bool dos_exists(std::string_view name);                       // access(name, 0)
bool dos_delete(std::string_view name);                       // unlink
bool dos_rename(std::string_view from, std::string_view to);  // replaces `to`
bool dos_chdir(std::string_view name);                        // drive prefix allowed

// What tells one file from another however it is named or linked to.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
// The identity of what a DOS or host name names; none when it names nothing.
std::optional<FileIdentity> dos_file_identity(std::string_view name);
// Whether two names name one file that is already there: another spelling,
// another case, a link. False when either names nothing.
bool dos_same_file(std::string_view a, std::string_view b);
std::string dos_getcwd();          // "%c:\%s": C:\ and the path without a leading backslash
int dos_getdrive();                // 2 (C:)
bool dos_drive_exists(int drive);  // only 2 (C:)

constexpr uint8_t kAttrDirectory = 0x10;

struct FindData {
    std::string name;  // as on the host
    uint8_t attrib = 0;
    uint32_t size = 0;
};
struct FindState {
    std::vector<FindData> entries;
    size_t next = 0;
};
// Wildcards * and ? in the last component, matched without regard to case
// the DOS way ("*.*" matches names without a dot too). Directories are
// listed only when attrib has kAttrDirectory. "." and ".." are listed for
// directories other than the root, as DOS does.
bool dos_findfirst(std::string_view pattern, uint8_t attrib, FindState& st, FindData& out);
bool dos_findnext(FindState& st, FindData& out);

}  // namespace pc

/*
 * Gives every input of the interface harnesses a fresh directory inside one directory per process,
 * made on first use under /dev/shm or the temporary directory and removed at exit. A UiRun, built
 * before the program runs, empties and enters the run's directory, confines DOS names to it and
 * counts headless pumps; its destructor takes these back. After the run, ExpectFilesConfined
 * checks the run's, own and start directories, Files lists the results for an Outcome, and two
 * samplers repeat an input or measure the heap every so many inputs.
 */
#include "ui_run.h"

#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "input_file.h"
#include "pc/dosfs.h"
#include "pc/headless.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// Both stay empty until MakeOwnDir; an empty own_dir is the sign that it has not run.
std::string own_dir, run_dir;

void RemoveOwnDir() {
    pc::dos_confine("");
    std::error_code ignored;
    fs::remove_all(own_dir, ignored);
}

// What a directory holds, each name with its size and time of change: a
// file written there shows.
using Listing = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;

Listing ListDir(const std::string& dir) {
    Listing names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        std::error_code ignored;
        // A directory, or an entry whose size cannot be read, records size 0; errors are ignored,
        // not reported.
        const uintmax_t size = e.is_regular_file(ignored) ? e.file_size(ignored) : 0;
        names[e.path().filename().string()] = {size, e.last_write_time(ignored)};
    }
    return names;
}

// A name of the kinds the programs write: pictures, animations,
// screenshots, matrices, temporary files and scratch directories.
bool ProgramsName(const std::string& name) {
    std::string lower;
    // Only ASCII letters are lowered, while the scratch prefix is matched on the name as given, so
    // only an upper-case "ZENTX-" counts.
    for (const char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name.rfind("ZENTX-", 0) == 0) return true;  // a run's scratch directory
    const size_t dot = lower.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = lower.substr(dot + 1);
    // "SHOT.TGA" gives "tga" and counts; "A.B.$$$" gives "$$$"; a name with no dot never counts.
    for (const char* kind : {"tga", "gif", "fli", "png", "mtx", "$$$", "mp4", "webm"})
        if (ext == kind) return true;
    return false;
}

std::string start_dir;
// Taken once, at the first UiRun, so later checks compare with the directory as it was before any
// input.
Listing start_listing;

constexpr const char* kOwnPrefix = "zentix-uifuzz-";

// The directories of harnesses that ended without their exit (a crash, a
// kill, libFuzzer's own timeout): each name carries its process's number,
// and one whose process is gone is removed.
void SweepLeftBehind(const std::string& base) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kOwnPrefix, 0) != 0) continue;
        char* end = nullptr;
        // For "zentix-uifuzz-1234-ab12cd", strtol reads 1234 and stops at the '-' that the check
        // below requires.
        const long pid = std::strtol(name.c_str() + std::strlen(kOwnPrefix), &end, 10);
        if (end == nullptr || *end != '-' || pid <= 0) continue;
        // Signal 0 only probes; any error but ESRCH, such as another user's process, keeps the
        // directory.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove_all(e.path(), ignored);
    }
}

void MakeOwnDir() {
    const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : nullptr;
    if (base == nullptr) base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    SweepLeftBehind(base);
    std::string pattern = std::string(base) + "/" + kOwnPrefix + std::to_string(getpid()) + "-XXXXXX";
    // mkdtemp fills the XXXXXX in place, so pattern then holds the name that was made.
    if (mkdtemp(pattern.data()) == nullptr) Broken("no directory for the runs");
    own_dir = pattern;
    run_dir = own_dir + "/run";
    // Registered once, since MakeOwnDir runs only while own_dir is empty.
    std::atexit(RemoveOwnDir);
    start_dir = fs::current_path().string();
    start_listing = ListDir(start_dir);
}

}  // namespace

UiRun::UiRun(std::function<void()> watch) {
    if (own_dir.empty()) MakeOwnDir();
    pc::headless::enable();
    std::error_code ec;
    pc::dos_confine("");
    fs::remove_all(run_dir, ec);
    if (!fs::create_directory(run_dir, ec)) Broken("cannot make the run's directory");
    // The previous working directory is kept as a descriptor so the destructor can return to it
    // with fchdir.
    back_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back_ < 0 || chdir(run_dir.c_str()) != 0) Broken("cannot enter the run's directory");
    pc::dos_confine(run_dir);
    pc::headless::on_pump([this, watch = std::move(watch)] {
        // The 500,001st pump of one run breaks; watch sees only pumps within the limit.
        if (++pumps_ > kMaxPumps) Broken("the program pumped without end: a hang");
        if (watch) watch();
    });
}

UiRun::~UiRun() {
    // Cleared first: the hook captures this and must not outlive the UiRun.
    pc::headless::on_pump({});
    pc::dos_confine("");
    if (fchdir(back_) != 0) Broken("cannot leave the run's directory");
    close(back_);
}

const std::string& UiRun::dir() {
    if (own_dir.empty()) MakeOwnDir();
    return run_dir;
}

void UiRun::ExpectFilesConfined() const {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(run_dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory()) {
            std::fprintf(stderr, "left behind: %s/\n", name.c_str());
            Broken("a scratch directory left in the run's directory");
        }
        // The length test keeps compare in range and skips a name that is only ".$$$".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".$$$") == 0) {
            std::fprintf(stderr, "left behind: %s\n", name.c_str());
            Broken("a temporary file left half-written in the run's directory");
        }
    }
    if (ec) Broken("cannot list the run's directory");
    const Listing own = ListDir(own_dir);
    // Anything but the single "run" entry in the harness's own directory was written beside it.
    if (own.size() != 1 || own.count("run") != 1) Broken("a file written beside the run's directory");
    // Others may write where the fuzzer was started (a shared /tmp): only
    // names of the kinds the programs write count.
    for (const auto& [name, entry] : ListDir(start_dir)) {
        if (!ProgramsName(name)) continue;
        const auto before = start_listing.find(name);
        // A name counts only if it is new or its size or time changed.
        if (before != start_listing.end() && before->second == entry) continue;
        std::fprintf(stderr, "written: %s/%s\n", start_dir.c_str(), name.c_str());
        Broken("a file written in the directory the fuzzer started in");
    }
}

std::string UiRun::Files() {
    std::string text;
    for (const auto& [name, entry] : ListDir(run_dir))
        text += name + " " + std::to_string(entry.first) + "\n";
    return text;
}

void ExpectSameAfterItself(const Outcome& first, Outcome (*run_again)()) {
    constexpr long kEvery = 16;
    static long inputs = 0;
    // The counter is shared across inputs: every 16th call runs the input again.
    if (++inputs % kEvery != 0) return;
    const Outcome again = run_again();
    if (again == first) return;
    std::fprintf(stderr, "after the input before: status %d, %ld pumps, files:\n%s", first.status,
                 first.pumps, first.files.c_str());
    std::fprintf(stderr, "after itself: status %d, %ld pumps, files:\n%s", again.status, again.pumps,
                 again.files.c_str());
    // The models are not printed, only said to differ.
    if (first.model != again.model) std::fprintf(stderr, "and what the program held at its end differs\n");
    Broken("an input ran differently after another: state left over from one run to the next");
}

void ExpectHeapBounded() {
    constexpr long kWarmInputs = 1000, kEvery = 500;
    // Generous: the fuzzer's own corpus grows in the same heap.
    constexpr size_t kGrowth = size_t{256} << 20;
    static long inputs = 0;
    static size_t warm = 0;
    ++inputs;
    // The first sample, at input 1000, sets the baseline; those at 1500, 2000 and on must stay
    // within 256 MiB of it.
    if (inputs < kWarmInputs || inputs % kEvery != 0) return;
    const size_t used = __sanitizer_get_current_allocated_bytes();
    if (warm == 0) {
        warm = used;
        return;
    }
    if (used > warm + kGrowth) {
        std::fprintf(stderr, "heap in use: %zu bytes after %ld inputs, %zu at input %ld\n", used, inputs,
                     warm, kWarmInputs);
        Broken("the heap grows from input to input");
    }
}

}  // namespace fuzz

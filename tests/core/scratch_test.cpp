// The run's own directory: private, emptied and removed at the end, and a
// clear failure where it cannot be made.
#include "core/scratch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dosfs.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace base;
using namespace core;

namespace fs = std::filesystem;

namespace {

class Scratch : public support::ScratchDirTest {};

size_t Entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST_F(Scratch, PrivateDirectoriesGoWithWhatIsInThem) {
    support::WriteFile("MTX1.DAT", {'u', 's', 'e', 'r'});  // the user's, beside it
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        std::optional<ScratchDir> dir(std::in_place, ".", workers);
        ASSERT_TRUE(dir->made().ok()) << dir->made().reason();
        const std::string top = dir->prefix().substr(0, dir->prefix().size() - 1);
        struct stat st;
        ASSERT_EQ(stat(top.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(dir->workers().size(), workers == 1 ? 0u : 4u);
        support::WriteFile(dir->prefix() + "MTX1.DAT", {1});
        support::WriteFile(dir->prefix() + "MORPH007.TFM", {2});
        for (const std::string& w : dir->workers()) support::WriteFile(w + "MTX3.DAT", {3});
        dir.reset();
        EXPECT_FALSE(fs::exists(top));
    }
    EXPECT_EQ(Entries("."), 1u);
    EXPECT_EQ(support::ReadFile("MTX1.DAT"), (std::vector<uint8_t>{'u', 's', 'e', 'r'}));
}

TEST_F(Scratch, ADirectoryThatCannotBeMadeIsAFailureWithItsReason) {
    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(fs::current_path());  // the run's directory no longer exists
    const ScratchDir dir(".");
    EXPECT_FALSE(dir.made().ok());
    EXPECT_EQ(dir.made().access(), Access::Write);
    EXPECT_EQ(dir.made().reason(), "No such file or directory");
    EXPECT_EQ(dir.made().why(), "Unable to write in this directory.");
    EXPECT_TRUE(dir.prefix().empty());
    fs::current_path(this->dir());
}

// A run's directory made by a child process in `where`, with a table in it
// and in a worker's directory. The child is then killed outright, as
// nothing can clean up after, unless `alive` asks for it to stay: then its
// pid, for the test to end it. Returns the directory's name.
std::string MadeByChild(const fs::path& where, pid_t* alive = nullptr) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        if (chdir(where.c_str()) != 0) _exit(1);
        const ScratchDir dir(".", 2);
        if (!dir.made().ok()) _exit(1);
        support::WriteFile(dir.prefix() + "MTX1.DAT", {1});
        support::WriteFile(dir.workers().at(0) + "MTX3.DAT", {3});
        const std::string name = dir.prefix().substr(0, dir.prefix().size() - 1);
        if (write(pipe_fds[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) _exit(1);
        close(pipe_fds[1]);
        for (;;) pause();
    }
    close(pipe_fds[1]);
    char name[64] = {};
    const ssize_t got = pid > 0 ? read(pipe_fds[0], name, sizeof name - 1) : -1;
    close(pipe_fds[0]);
    if (pid > 0 && alive != nullptr) {
        *alive = pid;
    } else if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return got > 0 ? std::string(name, static_cast<size_t>(got)) : std::string();
}

// Signals the program cannot stop from ending it leave the directory
// behind; the next run in the same directory removes it, and only what is
// certainly ours and certainly abandoned.
TEST_F(Scratch, TheNextRunSweepsOnlyDirectoriesWhoseOwnerIsGone) {
    // Children make their directories apart (a run there sweeps too), and
    // each is moved here once made.
    fs::create_directory("apart");
    fs::create_directory("outside");
    pid_t alive = -1;
    auto moved_here = [](const std::string& made, const std::string& name) {
        fs::rename(fs::path("apart") / made, name);
        return name;
    };
    struct Case {
        const char* what;
        std::function<std::string()> make;  // the entry's name here
        bool swept;
    };
    const std::vector<Case> cases = {
        {"owner killed", [&] { return moved_here(MadeByChild("apart"), "ZENTX-Killed"); }, true},
        {"owner still running", [&] { return moved_here(MadeByChild("apart", &alive), "ZENTX-Alive1"); },
         false},
        {"owner's pid now another process's",
         [&] {
             const std::string name = moved_here(MadeByChild("apart"), "ZENTX-Reused");
             // The record's first field is the pid: that of the first
             // process, which is running and began long before.
             std::ifstream in(name + "/owner");
             std::string pid, rest;
             in >> pid;
             std::getline(in, rest);
             std::ofstream(name + "/owner", std::ios::trunc) << 1 << rest << "\n";
             return name;
         },
         true},
        {"seven letters", [&] { return moved_here(MadeByChild("apart"), "ZENTX-Seven77"); }, false},
        {"another prefix", [&] { return moved_here(MadeByChild("apart"), "ZENTY-Killed"); }, false},
        {"no owner record",
         [&] {
             fs::create_directory("ZENTX-NoOwnr");
             support::WriteFile("ZENTX-NoOwnr/MTX1.DAT", {1});
             return std::string("ZENTX-NoOwnr");
         },
         false},
        {"a link to an abandoned directory",
         [&] {
             fs::rename(fs::path("apart") / MadeByChild("apart"), "outside/ZENTX-Target");
             fs::create_directory_symlink("outside/ZENTX-Target", "ZENTX-ALink1");
             return std::string("ZENTX-ALink1");
         },
         false},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        names.push_back(c.make());
        ASSERT_TRUE(fs::exists(fs::symlink_status(names.back()))) << c.what;
    }
    {
        const ScratchDir run(".");
        ASSERT_TRUE(run.made().ok());
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(!fs::exists(fs::symlink_status(names[i])), cases[i].swept) << cases[i].what;
    }
    EXPECT_TRUE(fs::exists("outside/ZENTX-Target/MTX1.DAT")) << "nothing removed through the link";
    EXPECT_TRUE(fs::is_empty("apart"));

    // Once its owner has ended, the directory kept for it goes too.
    kill(alive, SIGKILL);
    waitpid(alive, nullptr, 0);
    const ScratchDir next(".");
    EXPECT_FALSE(fs::exists("ZENTX-Alive1"));
}

// A run keeps the case-blind listing of its folder: the sweep reads the
// folder through it, so the sweep and the case-blind search of a new name
// list the folder once between them, and each does its work as before.
TEST_F(Scratch, TheSweepSharesTheKeptListing) {
    const std::string abandoned = MadeByChild(".");
    ASSERT_FALSE(abandoned.empty());
    support::WriteFile("morph001.tga", {1});
    const pc::CaseBlindListings listings;
    const long before = pc::dos_directory_listings();
    const ScratchDir run(".");
    ASSERT_TRUE(run.made().ok());
    EXPECT_FALSE(fs::exists(abandoned)) << "swept";
    std::string host;
    ASSERT_TRUE(pc::dos_resolve("MORPH001.TGA", host, true));
    EXPECT_EQ(host, "morph001.tga") << "the clash in another case";
    ASSERT_TRUE(pc::dos_resolve("MORPH002.TGA", host, true));
    EXPECT_EQ(host, "MORPH002.TGA");
    EXPECT_EQ(pc::dos_directory_listings() - before, 1);
}

// Another user of a folder anyone may write to renames the run's directory
// and puts a link to the runner's own folder, or a directory of theirs, in
// its place. At the end, by the run's own removal or by a signal's, only
// what the run put in its directory goes: nothing through the link, nothing
// of what took the name.
TEST_F(Scratch, ADirectorySwappedForAnotherOrALinkLosesOnlyTheRunsFiles) {
    struct Case {
        const char* what;
        bool link;   // else another directory takes the name
        int signal;  // 0: the run ends normally
    };
    const std::vector<Case> cases = {{"link, normal end", true, 0},
                                     {"directory, normal end", false, 0},
                                     {"link, Ctrl+C", true, SIGINT},
                                     {"directory, kill", false, SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("mine");
        fs::remove_all("moved");
        fs::create_directory("mine");
        support::WriteFile("mine/KEEP.DAT", {'k'});
        // The run: here, or in a child that a signal ends.
        std::optional<ScratchDir> here;
        pid_t pid = -1;
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        if (c.signal == 0) {
            here.emplace(".", 2);
            const std::string prefix = here->prefix();
            ASSERT_EQ(write(pipe_fds[1], prefix.data(), prefix.size()), static_cast<ssize_t>(prefix.size()));
        } else if ((pid = fork()) == 0) {
            sigset_t all;
            sigemptyset(&all);
            sigprocmask(SIG_SETMASK, &all, nullptr);
            InstallScratchCleanup();
            const ScratchDir dir(".", 2);
            if (write(pipe_fds[1], dir.prefix().data(), dir.prefix().size()) !=
                static_cast<ssize_t>(dir.prefix().size()))
                _exit(1);
            for (;;) pause();
        }
        ASSERT_GE(pid, c.signal == 0 ? -1 : 1);
        close(pipe_fds[1]);
        char prefix[64] = {};
        ASSERT_GT(read(pipe_fds[0], prefix, sizeof prefix - 1), 0);
        close(pipe_fds[0]);
        const std::string name = std::string(prefix).substr(0, std::strlen(prefix) - 1);
        support::WriteFile(name + "/MORPH001.TFM", {1});
        support::WriteFile(name + "/1/MTX1.DAT", {2});

        fs::rename(name, "moved");
        if (c.link) {
            fs::create_directory_symlink("mine", name);
        } else {
            fs::create_directory(name);
            support::WriteFile(name + "/THEIRS.DAT", {'t'});
        }
        if (c.signal == 0) {
            here.reset();
        } else {
            kill(pid, c.signal);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        }
        EXPECT_EQ(support::ReadFile("mine/KEEP.DAT"), std::vector<uint8_t>{'k'});
        EXPECT_EQ(Entries("mine"), 1u);
        if (c.link) {
            EXPECT_TRUE(fs::is_symlink(name));
        } else {
            EXPECT_EQ(support::ReadFile(name + "/THEIRS.DAT"), std::vector<uint8_t>{'t'});
        }
        // What the run put in its own directory is gone wherever it was moved.
        EXPECT_TRUE(fs::is_empty("moved"));
        fs::remove_all(name);  // a link goes as a link
    }
}

// A process id tells a run apart only in its own process-id namespace: a
// run in a container or sandbox on the same machine may be alive under an
// id that is free here. A record from another namespace, or one that does
// not say (an older run's), is kept unless the machine has started again.
TEST_F(Scratch, TheSweepLeavesRunsOfOtherNamespacesAlone) {
    const auto first_line = [](const char* file) {
        std::ifstream in(file);
        std::string word;
        in >> word;
        return word;
    };
    const std::string boot = first_line("/proc/sys/kernel/random/boot_id");
    char ns[128] = {};
    char host[256] = {};
    if (boot.empty() || readlink("/proc/self/ns/pid", ns, sizeof ns - 1) <= 0 ||
        gethostname(host, sizeof host - 1) != 0)
        GTEST_SKIP() << "this host does not tell its boot, process-id namespace or name";
    // The id of a process that has ended.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    ASSERT_NE(kill(dead, 0), 0);

    struct Case {
        const char* name;
        std::string boot, ns;  // the record's; an empty namespace is left out
        bool swept;
    };
    const std::vector<Case> cases = {
        {"ZENTX-SameNs", boot, ns, true},
        {"ZENTX-OtherN", boot, "pid:[1234]", false},
        {"ZENTX-OldRec", boot, "", false},
        {"ZENTX-Reboot", "another-boot", "pid:[1234]", true},
    };
    fs::create_directory("runs");
    for (const Case& c : cases) {
        const fs::path dir = fs::path("runs") / c.name;
        fs::create_directory(dir);
        fs::permissions(dir, fs::perms::owner_all);
        std::ofstream(dir / "owner") << dead << " 0 " << c.boot << " "
                                     << std::string(host).substr(0, std::string(host).find(' '))
                                     << (c.ns.empty() ? "" : " " + c.ns) << "\n";
        support::WriteFile(dir / "MTX1.DAT", {1});
    }
    const ScratchDir run("runs");
    ASSERT_TRUE(run.made().ok()) << run.made().reason();
    EXPECT_EQ(run.prefix().rfind("runs/ZENTX-", 0), 0u) << run.prefix();
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(fs::path("runs") / c.name), c.swept) << c.name;
}

// A run in a child process: its directory made and published on a pipe,
// then the child waits for a signal.
TEST_F(Scratch, EverySignalThatEndsTheProgramTakesTheDirectoryWithIt) {
    const int signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,     SIGVTALRM,
                           SIGXCPU, SIGPWR,  SIGINT,  SIGRTMIN + 3};
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipe_fds[0]);
            const rlimit no_core{0, 0};  // a core-dumping signal leaves no file behind either
            setrlimit(RLIMIT_CORE, &no_core);
            sigset_t all;
            sigemptyset(&all);
            sigprocmask(SIG_SETMASK, &all, nullptr);
            InstallScratchCleanup();
            const ScratchDir dir(".", 2);
            support::WriteFile(dir.prefix() + "MORPH001.TFM", {1});
            const std::string name = dir.prefix();
            if (write(pipe_fds[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) _exit(1);
            for (;;) pause();
        }
        close(pipe_fds[1]);
        char name[64] = {};
        ASSERT_GT(read(pipe_fds[0], name, sizeof name - 1), 0);
        close(pipe_fds[0]);
        EXPECT_TRUE(fs::exists(name));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_FALSE(fs::exists(name));
    }
    EXPECT_EQ(Entries("."), 0u);
}

}  // namespace

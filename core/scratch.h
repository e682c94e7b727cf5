// The run's own directory for everything that is not an output: warp
// tables, temporary frames and files not yet complete. Made beside the
// outputs, in the folder the caller names, so that a finished file is
// renamed into place on the same file system and a run needs to write only
// where its outputs go; private to the run (mode 0700, a name no other run
// has), so that no file of the user's or of another run is written or
// deleted; and removed, with what the run put in it, on every way out,
// including the signals that end a program (see InstallScratchCleanup).
// It is removed only through the descriptors it was made with, never by
// its name: a folder others may write to can rename it and put a link or
// a directory of theirs in its place, and then nothing of what is there
// now is touched. It holds a record of its owner (the process id, when
// that process began, the boot, the machine and the process-id namespace),
// so that a directory left by a run that could not clean up (one killed
// outright) is removed by the next run in the same folder once its owner
// is certainly gone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace core {

class ScratchDir {
  public:
    // Makes the directory in `folder` (a host name; "." for the current
    // directory), and one subdirectory for each of `workers` workers when
    // there is more than one. First removes the directories of our name
    // there whose owners are gone.
    explicit ScratchDir(const std::string& folder, int workers = 1);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Ok, or why the directory could not be made.
    const base::Result& made() const { return made_; }
    // The directory and "/" (after the folder and "/" unless that is "."),
    // for the names of the files in it.
    const std::string& prefix() const { return prefix_; }
    // One per worker, each a directory and "/"; empty for a single worker.
    const std::vector<std::string>& workers() const { return workers_; }

  private:
    base::Result made_ = base::Result::Ok();
    std::string prefix_;
    std::vector<std::string> workers_;
    // Open for the whole run: the folder, the directory, and what the
    // directory is, to tell it from whatever takes its name.
    int folder_fd_ = -1, dir_fd_ = -1;
    uint64_t device_ = 0, inode_ = 0;
    std::string name_;
    int slot_ = -1;  // where the signal handler finds it
};

// Makes every signal that would end the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM and the like, and the fault signals nobody else
// has taken) remove every scratch directory in use before the program ends
// as the signal would have ended it, with a core dump where it makes one.
// Ignores SIGPIPE (a closed standard error then just stops the progress)
// and SIGXFSZ (a file-size limit then fails the write that reaches it,
// which is reported). Once per process, before any run; a handler put in
// place afterwards (the editor's for SIGTERM and SIGHUP) takes over its
// signals.
void InstallScratchCleanup();

// True once such a signal is ending the program. Workers still running may
// then have lost their warp tables under them, so no file finished after
// that is put in the place of an output.
bool ScratchEnding();

}  // namespace core

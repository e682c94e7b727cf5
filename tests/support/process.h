// A program run as a child process, for the tests that need a real one:
// signals, resource limits, a closed standard error, files that would block
// a reader, several runs at once. Standard error is read back line by line.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

// Built with AddressSanitizer, which reserves far more address space than
// any RLIMIT_AS a test would set: such limits cannot be tried then.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Where the child's standard error goes.
enum class ErrorStream {
    Pipe,        // to the test, read with ReadLine and kept by Wait
    Closed,      // descriptor 2 closed when the program starts
    BrokenPipe,  // a pipe nobody reads: every write fails
};

struct ChildOptions {
    ErrorStream error = ErrorStream::Pipe;
    rlim_t file_size_limit = RLIM_INFINITY;      // RLIMIT_FSIZE of the child
    rlim_t address_space_limit = RLIM_INFINITY;  // RLIMIT_AS of the child
};

// How the child ended.
struct ChildEnd {
    bool hung = false;  // still running at the deadline, then killed
    bool exited = false;
    int code = -1;    // the exit status when exited
    int signal = 0;   // the signal that ended it otherwise
    std::string err;  // what it wrote on standard error and was not read by ReadLine
};

class ChildProcess {
  public:
    // Starts `program` with `args` (argv[0] is the program) in the current
    // directory. Signals the test process ignores or blocks are given back
    // their defaults in the child: what the program ignores, it ignores itself.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const ChildOptions& options = {});
    // Kills and reaps a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The next line of standard error, without its newline; false at its end.
    bool ReadLine(std::string& line);
    void Signal(int sig);
    // Waits for the end; a child still running after `deadline_seconds` is
    // killed and reported as hung.
    ChildEnd Wait(int deadline_seconds = 30);

  private:
    // Appends what standard error has within `timeout_ms`; closes it at its end.
    void ReadMore(int timeout_ms);
    pid_t pid_ = -1;
    int err_fd_ = -1;
    std::string buffer_;
};

// Runs the program to its end (see ChildProcess::Wait).
ChildEnd RunChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options = {}, int deadline_seconds = 30);

}  // namespace support

/*
 * Runs a program as a forked child whose standard error goes to a pipe that the test reads back as
 * lines. The constructor makes the pipe close-on-exec, so that only the dup2'd copy on descriptor
 * 2 survives exec, and then forks. In the child, BecomeProgram sets the limits, restores the
 * signal defaults and execs; any failure there exits with 127. ReadLine and Wait both pull data
 * through ReadMore into buffer_, so text that ReadLine has not taken ends up in ChildEnd::err. A
 * pid_ of -1 marks a child that was never started or has already been reaped.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

// Only calls that are safe between fork and exec from here to the exec.
[[noreturn]] void BecomeProgram(const char* program, char* const* argv, int err_fd, ErrorStream error,
                                rlim_t file_size_limit, rlim_t address_space_limit) {
    // With Closed no pipe was made and err_fd is -1, so only descriptor 2 is closed.
    if (error == ErrorStream::Closed) {
        close(2);
    } else if (dup2(err_fd, 2) < 0) {
        _exit(127);
    }
    if (file_size_limit != RLIM_INFINITY) {
        // Soft and hard limits are both set, so the program cannot raise them again.
        const struct rlimit limit = {file_size_limit, file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (address_space_limit != RLIM_INFINITY) {
        const struct rlimit limit = {address_space_limit, address_space_limit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Signal dispositions and the signal mask survive exec, so the test process's ignored or
    // blocked signals would otherwise pass to the program.
    for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(program, argv);
    // Reached only when execv fails, for instance when the program path does not exist.
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const ChildOptions& options) {
    // execv needs mutable char pointers, so the strings are copied; the copies must live until the
    // fork, because argv points into them.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    // A failed pipe leaves pid_ at -1, so started() reports false.
    if (options.error != ErrorStream::Closed && pipe2(fds, O_CLOEXEC) != 0) return;
    // A pipe whose reader is gone before the program starts: no write of it
    // can ever succeed.
    if (options.error == ErrorStream::BrokenPipe) {
        close(fds[0]);
        fds[0] = -1;
    }

    pid_ = fork();
    if (pid_ == 0)
        BecomeProgram(program.c_str(), argv.data(), fds[1], options.error, options.file_size_limit,
                      options.address_space_limit);
    // The parent drops its write end; otherwise its reads would never see end of file after the
    // child exits.
    if (fds[1] >= 0) close(fds[1]);
    if (pid_ < 0) {
        if (fds[0] >= 0) close(fds[0]);
        return;
    }
    err_fd_ = fds[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0) close(err_fd_);
}

void ChildProcess::ReadMore(int timeout_ms) {
    if (err_fd_ < 0) return;
    struct pollfd p = {err_fd_, POLLIN, 0};
    // A timeout or a poll error simply returns, and the caller loops.
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char chunk[4096];
    const ssize_t got = read(err_fd_, chunk, sizeof chunk);
    if (got > 0) {
        buffer_.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        close(err_fd_);  // the end of the stream
        err_fd_ = -1;
    }
}

bool ChildProcess::ReadLine(std::string& line) {
    // A guard against a program that neither writes nor ends, not a measure.
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        const size_t newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return true;
        }
        // At the end of the stream or after the time limit, an unterminated last line is still
        // returned once, and the next call returns false.
        if (err_fd_ < 0 || Clock::now() > give_up) {
            if (buffer_.empty()) return false;
            line = std::move(buffer_);
            buffer_.clear();
            return true;
        }
        ReadMore(100);
    }
}

void ChildProcess::Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

ChildEnd ChildProcess::Wait(int deadline_seconds) {
    ChildEnd end;
    if (pid_ <= 0) return end;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(deadline_seconds);
    int status = 0;
    for (;;) {
        // Reading keeps a chatty program from stalling on a full pipe.
        if (err_fd_ >= 0) {
            ReadMore(10);
        } else {
            poll(nullptr, 0, 5);
        }
        // WNOHANG lets the loop keep draining the pipe between checks.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (Clock::now() > deadline) {
            end.hung = true;
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
    }
    pid_ = -1;
    // Another process that inherited the write end could keep it open, so draining after the end
    // is bounded to 5 seconds.
    const Clock::time_point drained = Clock::now() + std::chrono::seconds(5);
    while (err_fd_ >= 0 && Clock::now() < drained) ReadMore(100);
    end.exited = WIFEXITED(status);
    // A hung child killed above is signalled, so code is -1 and signal is SIGKILL.
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.err = std::move(buffer_);
    buffer_.clear();
    return end;
}

ChildEnd RunChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options, int deadline_seconds) {
    // The destructor runs after Wait has set pid_ to -1, so it only closes a pipe that is still
    // open.
    ChildProcess child(program, args, options);
    return child.Wait(deadline_seconds);
}

}  // namespace support

// What both interface harnesses do around a program's run: a fresh
// directory for every input, every name confined to it, the pumps of the
// headless back end counted, and the checks made after the run.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace fuzz {

// More pumps than this in one input is a hang: every wait of the programs
// runs on the virtual clock, and an input holds a bounded number of events.
constexpr long kMaxPumps = 500'000;

class UiRun {
  public:
    // Enables the headless back end, empties the run's directory, makes it
    // the working directory and confines every DOS name to it; `watch` is
    // called at every pump after the count.
    explicit UiRun(std::function<void()> watch = {});
    // Back to the directory the fuzzer started in, the pumps no longer watched.
    ~UiRun();
    UiRun(const UiRun&) = delete;
    UiRun& operator=(const UiRun&) = delete;

    // The run's directory (absolute).
    static const std::string& dir();
    long pumps() const { return pumps_; }

    // Nothing half-written left in the run's directory (no temporary file,
    // no scratch directory), and nothing written outside it: the harness's
    // own directory holds the run's directory alone, and the directory the
    // fuzzer started in is as it was at the first input.
    void ExpectFilesConfined() const;
    // The names and sizes of the files in the run's directory, in order.
    static std::string Files();

  private:
    long pumps_ = 0;
    int back_ = -1;
};

// What a run of an input came to, to compare with another run of it.
struct Outcome {
    int status = 0;
    long pumps = 0;
    std::string files;  // UiRun::Files()
    std::string model;  // what the program holds at its end
    bool operator==(const Outcome&) const = default;
};

// Every so many inputs, the input is run a second time, right after itself:
// it must come to the same outcome as after the input before it, or some
// state was left over from one run to the next that the program's reset
// does not cover.
void ExpectSameAfterItself(const Outcome& first, Outcome (*run_again)());

// The heap in use after the run, sampled every so many inputs: after the
// first thousand inputs have warmed every cache, it may not grow past a
// bound, however many boxes and files the inputs open.
void ExpectHeapBounded();

}  // namespace fuzz

// Progress of a long run on standard error: frames done of the total, frames
// a second and the time left, in place on one line of a terminal; nothing
// when standard error is not a terminal or the run is quiet.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace batch {

class FrameProgress {
  public:
    FrameProgress(bool show, size_t total);
    void frame_done(size_t done);
    // Ends the line, when one was begun.
    void end();

  private:
    bool show_;
    size_t total_;
    std::chrono::steady_clock::time_point start_;
    bool open_ = false;
};

// Progress of one long step in percent, "Matching: 42%", in place on one
// line of a terminal; nothing when standard error is not a terminal or the
// run is quiet.
class PercentProgress {
  public:
    explicit PercentProgress(bool show) : show_(show) {}
    // A step called `what` begins.
    void begin(std::string what);
    void at(int percent);
    // Ends the line, when one was begun.
    void end();

  private:
    bool show_;
    std::string what_;
    int shown_ = -1;
    bool open_ = false;
};

}  // namespace batch

// Progress of a long run on standard error: frames done of the total, frames
// a second and the time left, in place on one line of a terminal; nothing
// when standard error is not a terminal or the run is quiet.
#pragma once
#include <chrono>
#include <cstddef>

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

}  // namespace batch

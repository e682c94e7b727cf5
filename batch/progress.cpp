/*
 * Draws progress on standard error as one line rewritten in place after a carriage return,
 * followed by spaces that cover leftovers of a longer earlier line. FrameProgress times frames
 * from its construction; PercentProgress shows the percent of the step last begun. Each ends its
 * line with a newline only if it wrote one.
 */
#include "progress.h"

#include <cstdio>
#include <utility>

namespace batch {

FrameProgress::FrameProgress(bool show, size_t total)
    : show_(show), total_(total), start_(std::chrono::steady_clock::now()) {}

void FrameProgress::frame_done(size_t done) {
    if (!show_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    // With 50 of 250 frames done in 10 s, the rate is 5 a second and the time left 200 / 5 = 40 s.
    const double left = rate > 0 ? (total_ - done) / rate : 0;
    std::fprintf(stderr, "\rFrame %zu of %zu, %.1f frames a second, about %.0f s left   ", done, total_, rate,
                 left);
    std::fflush(stderr);
    open_ = true;
}

void FrameProgress::end() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
}

void PercentProgress::begin(std::string what) {
    what_ = std::move(what);
    // Resetting to -1 makes at(0) always write the new step's line.
    shown_ = -1;
    at(0);
}

void PercentProgress::at(int percent) {
    // Only a change is written: the work may tell the same percent often.
    if (!show_ || percent == shown_) return;
    shown_ = percent;
    std::fprintf(stderr, "\r%s: %d%%   ", what_.c_str(), percent);
    std::fflush(stderr);
    open_ = true;
}

void PercentProgress::end() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
}

}  // namespace batch

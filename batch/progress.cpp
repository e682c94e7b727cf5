#include "progress.h"

#include <cstdio>

namespace batch {

FrameProgress::FrameProgress(bool show, size_t total)
    : show_(show), total_(total), start_(std::chrono::steady_clock::now()) {}

void FrameProgress::frame_done(size_t done) {
    if (!show_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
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

}  // namespace batch

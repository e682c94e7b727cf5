// A run view that records what a run shows, for the tests of the engine and
// its front ends. The progress it records reads as the screen shows it: the
// text and the frame number (-1 for none).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "morph/runview.h"

namespace support {

struct RecordingView : morph::RunView {
    std::vector<std::pair<std::string, int>> statuses;
    std::vector<std::string> failures;  // as the screen tells them: the first of each kind
    std::vector<base::Result> every_failure;
    int dots = 0, dots_outside = 0, restores = 0, frames_shown = 0;
    long pixels = 0;
    int esc_at = -1;  // answer Esc on this call of esc_waiting (1 = first)
    int esc_calls = 0;
    core::Picture last_frame;

    void frame_started(int a) override { statuses.emplace_back(morph::kMorphingText, a); }
    void converting(int frame) override {
        statuses.emplace_back(frame < 0 ? morph::kRemappingText : morph::kConvertingText, frame);
    }
    void finished() override { statuses.emplace_back("", -1); }
    void restore() override { ++restores; }
    void dot(int x, int y) override {
        ++dots;
        if (x < 0 || x >= base::kPictureWidth || y < 0 || y >= base::kPictureHeight) ++dots_outside;
    }
    void pixels_done(int count) override { pixels += count; }
    void frame_written(const core::Picture& frame) override {
        ++frames_shown;
        last_frame = frame;
    }
    bool esc_waiting() override { return ++esc_calls == esc_at; }
    void failure(const base::Result& failure, morph::Told told) override {
        if (told == morph::Told::First) failures.push_back(failure.why());
        every_failure.push_back(failure);
    }
};

}  // namespace support

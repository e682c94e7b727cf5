// Video files of a run's frames: H.264 in MP4 or VP9 in WebM, 4:2:0, through
// Debian's FFmpeg libraries, written to an open file as they come, so that
// no frame is held longer than the encoder holds it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/result.h"

namespace encode {

enum class VideoCodec { H264, Vp9 };

// Quality-based rate control: the constant rate factor of the codec.
constexpr int kDefaultH264Quality = 20;  // libx264's crf, 0 (lossless) to 51
constexpr int kDefaultVp9Quality = 32;   // libvpx's crf, 0 to 63
constexpr int kMaxH264Quality = 51;
constexpr int kMaxVp9Quality = 63;

struct VideoSettings {
    VideoCodec codec = VideoCodec::H264;
    int width = 0, height = 0;  // even
    int fps = 25;
    int quality = kDefaultH264Quality;
};

struct VideoWriter;
struct VideoWriterDelete {
    void operator()(VideoWriter* v) const;
};
using VideoWriterPtr = std::unique_ptr<VideoWriter, VideoWriterDelete>;

// Starts a video on `file` (open for writing and seeking; it stays the
// caller's). `name` is what failures call it.
base::Result OpenVideo(std::FILE* file, const char* name, const VideoSettings& settings, VideoWriterPtr& out);
// The next frame: width * height pixels of blue, green, red, top row first.
base::Result AddVideoFrame(VideoWriter& video, const uint8_t* bgr);
// Drains the encoder and writes the end of the file.
base::Result FinishVideo(VideoWriter& video);

// Why a call into FFmpeg's libraries failed, in the user's words: `error` as
// the call returned it, `host_errno` the errno it left (cleared before it).
// Memory running out is told in the house's words whichever way it came: as
// AVERROR(ENOMEM), or as the failure of an encoder library that FFmpeg wraps
// (libx264, libvpx) whose malloc left ENOMEM. Anything else as FFmpeg words it.
std::string VideoFailureText(int error, int host_errno);

// Blue, green, red to the three planes of 4:2:0 video, ITU-R BT.601 studio
// range: Y for every pixel, Cb and Cr for every 2 by 2 block from its average.
void BgrToYuv420(const uint8_t* bgr, int width, int height, uint8_t* y, int y_stride, uint8_t* cb,
                 uint8_t* cr, int c_stride);

}  // namespace encode

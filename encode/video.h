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

// Starts a video on `file` (open for writing, reading and seeking: an
// MP4's index is put before its frames when it ends, by reading them back;
// it stays the caller's). `name` is what failures call it. HD and larger
// are made and tagged BT.709, smaller BT.601 (VideoColoursFor).
base::Result OpenVideo(std::FILE* file, const char* name, const VideoSettings& settings, VideoWriterPtr& out);
// The next frame: width * height pixels of blue, green, red, top row first.
base::Result AddVideoFrame(VideoWriter& video, const uint8_t* bgr);
// The next frame as it is encoded: 4:2:0 planes, studio range, in the
// video's own colours (CoefficientsOf(ColoursOf(video))): Y' of width by
// height, Cb and Cr of (width + 1) / 2 by (height + 1) / 2, each row
// `y_stride` or `c_stride` bytes after the one above it.
base::Result AddVideoPlanes(VideoWriter& video, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                            int y_stride, int c_stride);
// Drains the encoder and writes the end of the file.
base::Result FinishVideo(VideoWriter& video);

// Why a call into FFmpeg's libraries failed, in the user's words: `error` as
// the call returned it, `host_errno` the errno it left (cleared before it).
// Memory running out is told in the house's words whichever way it came: as
// AVERROR(ENOMEM), or as the failure of an encoder library that FFmpeg wraps
// (libx264, libvpx) whose malloc left ENOMEM. Anything else as FFmpeg words it.
std::string VideoFailureText(int error, int host_errno);

// The colour matrices a video is made with. Players take a video without
// tags for one or the other by its size, and some ignore the tags: each
// size is made and tagged as they assume it.
enum class VideoColours {
    Bt601,  // ITU-R BT.601 (SMPTE 170M): standard definition
    Bt709,  // ITU-R BT.709: HD and larger
};

// HD is 1280 wide or 720 high, or more (portrait HD included).
VideoColours VideoColoursFor(int width, int height);
// The colours a video is made and tagged in.
VideoColours ColoursOf(const VideoWriter& video);

// Blue, green, red to studio-range Y'CbCr, in 256ths:
// Y' = 16 + (y_r R + y_g G + y_b B + 128) / 256, and Cb and Cr as 128 plus
// the same sum of their own coefficients.
struct YuvCoefficients {
    int y_r, y_g, y_b;
    int cb_r, cb_g, cb_b;
    int cr_r, cr_g, cr_b;
};

// By VideoColours: each matrix's exact values scaled to 219 levels of Y'
// and 224 of Cb and Cr, rounded so that the rows keep their sums (220 for
// Y', white at 235; 0 for Cb and Cr, greys without colour).
inline constexpr YuvCoefficients kYuvCoefficients[] = {
    {66, 129, 25, -38, -74, 112, 112, -94, -18},
    {47, 157, 16, -26, -86, 112, 112, -102, -10},
};
constexpr const YuvCoefficients& CoefficientsOf(VideoColours colours) {
    return kYuvCoefficients[static_cast<int>(colours)];
}

// Blue, green, red to the three planes of 4:2:0 video, studio range: Y for
// every pixel, Cb and Cr for every 2 by 2 block from its average.
void BgrToYuv420(const uint8_t* bgr, int width, int height, const YuvCoefficients& m, uint8_t* y,
                 int y_stride, uint8_t* cb, uint8_t* cr, int c_stride);

}  // namespace encode

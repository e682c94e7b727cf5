// The outputs of a full-size run as one table, a row a format: its name,
// the file it writes unless told otherwise, what it needs of the frame's
// sides, and how it begins, takes each frame and finishes. The run never
// asks which format it writes; it walks the row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "encode/agifmake.h"
#include "encode/gifmap.h"
#include "encode/video.h"

namespace encode {

struct OutputSettings {
    int width = 0, height = 0;
    std::string name;      // the file, or for frame files the name FrameNamesOf numbers
    std::string scratch;   // the run's own directory and "/", where files are made before they are whole
    int first_number = 1;  // of the first frame file: the run's first frame
    int fps = 25;          // videos
    std::optional<int> quality;               // videos: the codec's own default unless given
    uint16_t delay = kDefaultGifDelay;        // animated GIFs: hundredths of a second a frame
    GifDither dither = GifDither::Diffusion;  // animated GIFs
};

// One output being written. Dropped before it is finished, it leaves no
// temporary file behind and nothing in the place of its name.
struct Output;
struct OutputDelete {
    void operator()(Output* out) const;
};
using OutputPtr = std::unique_ptr<Output, OutputDelete>;

struct OutputRow {
    const char* name;          // as --format takes it
    const char* default_name;  // the file, or for frame files the prefix of their names
    const char* extension;     // of each frame file; null for an output of one file
    bool even_sides;           // 4:2:0 video halves both sides
    // Wants the colours of the whole run (`sample`) before its first frame:
    // the one palette of an animated GIF.
    bool samples_colours;
    base::Result (*begin)(const OutputSettings& settings, OutputPtr& out);
    base::Result (*sample)(Output& out, const uint8_t* bgr, int width, int height);
    // The n-th frame (from 0; a frame file is numbered first_number + n):
    // width * height pixels of blue, green, red, top row first.
    base::Result (*add)(Output& out, size_t n, const uint8_t* bgr);
    // Completes the output and puts it in the place of its name.
    base::Result (*finish)(Output& out);
    // How long `frames` frames play, in seconds; null for frame files.
    double (*seconds)(const OutputSettings& settings, size_t frames);
    // A video also takes the n-th frame as it is encoded, 4:2:0 planes
    // (AddVideoPlanes), so that a run can render into them and skip the
    // conversion; null for the rows that take blue, green, red only.
    base::Result (*add_planes)(Output& out, size_t n, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                               int y_stride, int c_stride);
    // The colours those planes are in, once the output has begun; null
    // where add_planes is.
    YuvCoefficients (*plane_colours)(const Output& out);
    // What a user should know before the run about what these settings
    // make, in a line; null when nothing (or for every setting of the row).
    const char* (*note)(const OutputSettings& settings);
};

std::span<const OutputRow> OutputRows();
// The row of a format name, whatever its case; null when there is none.
const OutputRow* FindOutputRow(std::string_view name);

// The extension of a name's last part, its dot included: "" for "take",
// "out.d/take" and ".png" (a name that is all extension has none).
std::string_view NameExtension(std::string_view name);
// The extension of a row's own names, by which a name given to the run
// chooses it: its frame files' (".PNG") or its file's (".MP4", ".GIF").
std::string_view OutputExtension(const OutputRow& row);
// The row whose own names end in `extension` (".mp4"), whatever its case;
// null when there is none.
const OutputRow* FindOutputRowByExtension(std::string_view extension);

// How a row's frame files are named: the prefix, four digits, the extension.
struct FrameNames {
    std::string prefix, extension;
};
// The frame files of `name`: a name that ends in the row's own extension,
// in any case, is numbered before it and keeps it as written
// ("shots/take.png": shots/take0001.png); any other name is the prefix of
// the row's own extension ("shots/take": shots/take0001.PNG).
FrameNames FrameNamesOf(const OutputRow& row, const std::string& name);
// The file of frame number n of a row that writes frame files, named by
// `name` as FrameNamesOf says ("MORPH": "MORPH0001.PNG").
std::string OutputFrameName(const OutputRow& row, const std::string& name, int n);
// Every file a run of `frames` frames writes: the frame files, numbered from
// `first_number` on, or the one file.
std::vector<std::string> OutputFileNames(const OutputRow& row, const std::string& name, size_t frames,
                                         int first_number = 1);

}  // namespace encode

/*
 * Every output format is a row of function pointers: begin, an optional colour sample, add each
 * frame, finish. One Output struct carries the state of whichever row is in use. Frame-file rows
 * write each frame as a whole file. The other rows write into a temporary file in the scratch
 * directory, and FinishWhole commits it to the real name. An animated GIF first gathers the
 * colours of the whole run, and its writer starts only with the first frame. Dropping an Output
 * that is not finished unlinks its temporary file.
 */
#include "encode/outputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/outfile.h"
#include "encode/frames.h"
#include "encode/quantize.h"
#include "encode/video.h"
#include "pc/ascii_case.h"
#include "pc/dosfs.h"

using namespace base;

namespace encode {

// Holds the fields of every kind of row; each row uses only its own.
struct Output {
    OutputSettings settings;
    // An output of one file: written under its temporary name until whole.
    core::TempFile temp;
    VideoWriterPtr video;
    GifPaletteMakerPtr palette;
    QuantisedGifPtr gif;
    FrameNames frames;           // of frame files
    std::vector<uint8_t> bytes;  // a frame file's
};

void OutputDelete::operator()(Output* out) const {
    if (!out) return;
    // Drop the writers before the file they write to.
    out->video.reset();
    out->gif.reset();
    // FinishWhole empties this path once the file has been handed to CommitFile, so a finished
    // output is never unlinked here.
    if (!out->temp.path.empty()) {
        out->temp.file.reset();
        unlink(out->temp.path.c_str());
    }
    delete out;
}

namespace {

// ---- Frame files: each frame its own file, written whole ----

Result BeginFrames(const OutputSettings& settings, OutputPtr& out, std::string_view format) {
    out.reset(new Output);
    out->settings = settings;
    // `format` is always one of the names in kRows, so FindOutputRow finds it.
    out->frames = FrameNamesOf(*FindOutputRow(format), settings.name);
    return Result::Ok();
}
Result BeginPng(const OutputSettings& s, OutputPtr& out) { return BeginFrames(s, out, "png"); }
Result BeginTga(const OutputSettings& s, OutputPtr& out) { return BeginFrames(s, out, "tga"); }

std::string FrameFileName(const FrameNames& names, size_t n) {
    char number[16];
    // Four digits at least: n = 1 gives "0001", and numbers above 9999 simply grow longer.
    std::snprintf(number, sizeof number, "%04zu", n);
    return names.prefix + number + names.extension;
}

Result AddPngFrame(Output& out, size_t n, const uint8_t* bgr) {
    const OutputSettings& s = out.settings;
    // `n` counts from 0, so with first_number 1 the first frame is written as ...0001.
    const std::string name = FrameFileName(out.frames, s.first_number + n);
    if (const Result made = EncodeFramePng(bgr, s.width, s.height, out.bytes); !made)
        return Result::Fail(made.kind(), "Unable to write " + name, Access::Write, name, made.why());
    return core::WriteWholeFile(name, out.bytes.data(), out.bytes.size(), s.scratch);
}

Result AddTgaFrame(Output& out, size_t n, const uint8_t* bgr) {
    const OutputSettings& s = out.settings;
    out.bytes = EncodeFrameTga(bgr, s.width, s.height);
    return core::WriteWholeFile(FrameFileName(out.frames, s.first_number + n), out.bytes.data(),
                                out.bytes.size(), s.scratch);
}

Result FinishFrames(Output&) { return Result::Ok(); }

// ---- One file: made under its temporary name, put in place when whole ----

Result BeginWhole(const OutputSettings& settings, OutputPtr& out) {
    OutputPtr made(new Output);
    made->settings = settings;
    if (Result created = core::CreateTempFile(settings.name, settings.scratch, made->temp); !created)
        return created;
    out = std::move(made);
    return Result::Ok();
}

Result FinishWhole(Output& out) {
    // Cleared so that a close which fails without setting errno is reported as EIO, not as some
    // older error.
    errno = 0;
    const std::string& name = out.settings.name;
    if (!pc::dos_fclose_checked(out.temp.file))
        return Result::Fail(Failure::WriteFailed, "Unable to write " + name, Access::Write, name,
                            pc::dos_error_text(errno != 0 ? errno : EIO));
    std::string temp = std::move(out.temp.path);
    // A moved-from string is not guaranteed to be empty, and the deleter must not unlink a path
    // CommitFile already owns.
    out.temp.path.clear();  // CommitFile deletes it when it fails
    return core::CommitFile(temp, name);
}

// ---- Videos ----

Result BeginVideo(const OutputSettings& settings, OutputPtr& out, VideoCodec codec) {
    OutputPtr made;
    // If OpenVideo fails below, `made` is dropped and its deleter removes the temporary file
    // BeginWhole created.
    if (Result begun = BeginWhole(settings, made); !begun) return begun;
    VideoSettings v;
    v.codec = codec;
    v.width = settings.width;
    v.height = settings.height;
    v.fps = settings.fps;
    v.quality =
        settings.quality.value_or(codec == VideoCodec::H264 ? kDefaultH264Quality : kDefaultVp9Quality);
    // The video writer writes through the temporary file's handle, which FinishWhole closes later.
    if (Result opened = OpenVideo(made->temp.file.get(), settings.name.c_str(), v, made->video); !opened)
        return opened;
    out = std::move(made);
    return Result::Ok();
}
Result BeginMp4(const OutputSettings& s, OutputPtr& out) { return BeginVideo(s, out, VideoCodec::H264); }
Result BeginWebm(const OutputSettings& s, OutputPtr& out) { return BeginVideo(s, out, VideoCodec::Vp9); }

Result AddVideo(Output& out, size_t, const uint8_t* bgr) { return AddVideoFrame(*out.video, bgr); }
Result AddPlanes(Output& out, size_t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int y_stride,
                 int c_stride) {
    return AddVideoPlanes(*out.video, y, cb, cr, y_stride, c_stride);
}
YuvCoefficients PlaneColours(const Output& out) { return CoefficientsOf(ColoursOf(*out.video)); }

Result FinishVideoFile(Output& out) {
    if (Result drained = FinishVideo(*out.video); !drained) return drained;
    // Dropped before FinishWhole closes the file it writes to.
    out.video.reset();
    return FinishWhole(out);
}

// For example, 100 frames at 25 fps play for 4.0 seconds.
double VideoSeconds(const OutputSettings& s, size_t frames) { return static_cast<double>(frames) / s.fps; }

// libx264's crf 0 is lossless, which it makes in a profile of its own
// that hardware decoders, and so most browsers and phones, do not take.
const char* Mp4Note(const OutputSettings& s) {
    // Comparing the optional with 0 is false when no quality was given, so the default quality
    // gives no note.
    return s.quality == 0 ? "--quality 0 makes a lossless H.264 video (High 4:4:4 Predictive), which most "
                            "browsers and phones do not play; 1 to 51 make the High profile, which they do"
                          : nullptr;
}

// ---- Animated GIFs: one palette for the run, chosen before the first frame ----

Result BeginAgif(const OutputSettings& settings, OutputPtr& out) {
    OutputPtr made;
    if (Result begun = BeginWhole(settings, made); !begun) return begun;
    // The palette maker collects the colours of every frame passed to SampleAgif before the first
    // AddAgif call.
    made->palette = StartGifPalette();
    out = std::move(made);
    return Result::Ok();
}

Result SampleAgif(Output& out, const uint8_t* bgr, int width, int height) {
    const std::string& name = out.settings.name;
    if (Result counted = AddToGifPalette(*out.palette, bgr, width, height); !counted)
        return Result::Fail(counted.kind(), "Unable to write " + name, Access::Write, name, counted.reason());
    return Result::Ok();
}

Result AddAgif(Output& out, size_t, const uint8_t* bgr) {
    const OutputSettings& s = out.settings;
    // The first frame builds the writer, which chooses the palette from everything sampled so far;
    // samples added later do not change it.
    if (!out.gif) {
        if (Result begun = BeginQuantisedGif(out.temp.file.get(), s.name.c_str(), s.width, s.height, s.delay,
                                             GifMapSettings{.dither = s.dither}, *out.palette, out.gif);
            !begun)
            return begun;
    }
    return AddQuantisedGifFrame(*out.gif, bgr);
}

Result FinishAgif(Output& out) {
    // With no frame, the GIF was never begun and has nothing to end; the deleter then removes the
    // temporary file.
    if (!out.gif)
        return Result::Fail(Failure::WriteFailed, "Unable to write " + out.settings.name, Access::Write,
                            out.settings.name, "it has no frame");
    if (Result ended = EndQuantisedGif(*out.gif); !ended) return ended;
    out.gif.reset();
    return FinishWhole(out);
}

// `delay` is in hundredths of a second: 50 frames at a delay of 4 play for 2.0 seconds.
double AgifSeconds(const OutputSettings& s, size_t frames) { return frames * s.delay / 100.0; }

// Field order: name, default_name, extension, even_sides, samples_colours, begin, sample, add,
// finish, seconds, add_planes, plane_colours, note.
constexpr OutputRow kRows[] = {
    {"png", "MORPH", ".PNG", false, false, BeginPng, nullptr, AddPngFrame, FinishFrames, nullptr, nullptr,
     nullptr, nullptr},
    {"tga", "MORPH", ".TGA", false, false, BeginTga, nullptr, AddTgaFrame, FinishFrames, nullptr, nullptr,
     nullptr, nullptr},
    {"mp4", "MORPH.MP4", nullptr, true, false, BeginMp4, nullptr, AddVideo, FinishVideoFile, VideoSeconds,
     AddPlanes, PlaneColours, Mp4Note},
    {"webm", "MORPH.WEBM", nullptr, true, false, BeginWebm, nullptr, AddVideo, FinishVideoFile, VideoSeconds,
     AddPlanes, PlaneColours, nullptr},
    {"agif", "MORPH.GIF", nullptr, false, true, BeginAgif, SampleAgif, AddAgif, FinishAgif, AgifSeconds,
     nullptr, nullptr, nullptr},
};

}  // namespace

std::span<const OutputRow> OutputRows() { return kRows; }

const OutputRow* FindOutputRow(std::string_view name) {
    for (const OutputRow& row : kRows)
        if (pc::equals_no_case(name, row.name)) return &row;
    return nullptr;
}

std::string_view NameExtension(std::string_view name) {
    const size_t slash = name.rfind('/');
    // Only '/' separates parts, so in "out.d/take" the dot belongs to the directory and is
    // ignored.
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const size_t dot = last.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view{} : last.substr(dot);
}

std::string_view OutputExtension(const OutputRow& row) {
    // One-file rows take their extension from the default name: "MORPH.GIF" gives ".GIF".
    return row.extension ? std::string_view(row.extension) : NameExtension(row.default_name);
}

const OutputRow* FindOutputRowByExtension(std::string_view extension) {
    // Without this check, an empty extension would match any row whose OutputExtension is empty.
    if (extension.empty()) return nullptr;
    for (const OutputRow& row : kRows)
        if (pc::equals_no_case(extension, OutputExtension(row))) return &row;
    return nullptr;
}

FrameNames FrameNamesOf(const OutputRow& row, const std::string& name) {
    const std::string_view extension = NameExtension(name);
    // A name such as "shots/take.png" on the png row is cut to the prefix "shots/take" and keeps
    // ".png" in its own case.
    if (!extension.empty() && pc::equals_no_case(extension, OutputExtension(row)))
        return {name.substr(0, name.size() - extension.size()), std::string(extension)};
    return {name, row.extension ? row.extension : ""};
}

std::string OutputFrameName(const OutputRow& row, const std::string& name, int n) {
    return FrameFileName(FrameNamesOf(row, name), static_cast<size_t>(n));
}

std::vector<std::string> OutputFileNames(const OutputRow& row, const std::string& name, size_t count,
                                         int first_number) {
    // A row with no frame extension writes one file, named exactly as given.
    if (!row.extension) return {name};
    std::vector<std::string> names;
    names.reserve(count);
    const FrameNames frames = FrameNamesOf(row, name);
    for (size_t n = 0; n < count; ++n)
        names.push_back(FrameFileName(frames, static_cast<size_t>(first_number) + n));
    return names;
}

}  // namespace encode

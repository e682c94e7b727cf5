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

struct Output {
    OutputSettings settings;
    // An output of one file: written under its temporary name until whole.
    core::TempFile temp;
    VideoWriterPtr video;
    GifPaletteMakerPtr palette;
    QuantisedGifPtr gif;
    std::vector<uint8_t> bytes;  // a frame file's
};

void OutputDelete::operator()(Output* out) const {
    if (!out) return;
    // Drop the writers before the file they write to.
    out->video.reset();
    out->gif.reset();
    if (!out->temp.path.empty()) {
        out->temp.file.reset();
        unlink(out->temp.path.c_str());
    }
    delete out;
}

namespace {

// ---- Frame files: each frame its own file, written whole ----

Result BeginFrames(const OutputSettings& settings, OutputPtr& out) {
    out.reset(new Output);
    out->settings = settings;
    return Result::Ok();
}

std::string FrameFileName(const std::string& prefix, size_t n, const char* extension) {
    char number[16];
    std::snprintf(number, sizeof number, "%04zu", n);
    return prefix + number + extension;
}

Result AddPngFrame(Output& out, size_t n, const uint8_t* bgr) {
    const OutputSettings& s = out.settings;
    const std::string name = FrameFileName(s.name, s.first_number + n, ".PNG");
    if (const Result made = EncodeFramePng(bgr, s.width, s.height, out.bytes); !made)
        return Result::Fail(made.kind(), "Unable to write " + name, Access::Write, name, made.why());
    return core::WriteWholeFile(name, out.bytes.data(), out.bytes.size(), s.scratch);
}

Result AddTgaFrame(Output& out, size_t n, const uint8_t* bgr) {
    const OutputSettings& s = out.settings;
    out.bytes = EncodeFrameTga(bgr, s.width, s.height);
    return core::WriteWholeFile(FrameFileName(s.name, s.first_number + n, ".TGA"), out.bytes.data(),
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
    errno = 0;
    const std::string& name = out.settings.name;
    if (!pc::dos_fclose_checked(out.temp.file))
        return Result::Fail(Failure::WriteFailed, "Unable to write " + name, Access::Write, name,
                            pc::dos_error_text(errno != 0 ? errno : EIO));
    std::string temp = std::move(out.temp.path);
    out.temp.path.clear();  // CommitFile deletes it when it fails
    return core::CommitFile(temp, name);
}

// ---- Videos ----

Result BeginVideo(const OutputSettings& settings, OutputPtr& out, VideoCodec codec) {
    OutputPtr made;
    if (Result begun = BeginWhole(settings, made); !begun) return begun;
    VideoSettings v;
    v.codec = codec;
    v.width = settings.width;
    v.height = settings.height;
    v.fps = settings.fps;
    v.quality =
        settings.quality.value_or(codec == VideoCodec::H264 ? kDefaultH264Quality : kDefaultVp9Quality);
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
    out.video.reset();
    return FinishWhole(out);
}

double VideoSeconds(const OutputSettings& s, size_t frames) { return static_cast<double>(frames) / s.fps; }

// ---- Animated GIFs: one palette for the run, chosen before the first frame ----

Result BeginAgif(const OutputSettings& settings, OutputPtr& out) {
    OutputPtr made;
    if (Result begun = BeginWhole(settings, made); !begun) return begun;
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
    if (!out.gif) {
        if (Result begun = BeginQuantisedGif(out.temp.file.get(), s.name.c_str(), s.width, s.height, s.delay,
                                             GifMapSettings{.dither = s.dither}, *out.palette, out.gif);
            !begun)
            return begun;
    }
    return AddQuantisedGifFrame(*out.gif, bgr);
}

Result FinishAgif(Output& out) {
    if (!out.gif)
        return Result::Fail(Failure::WriteFailed, "Unable to write " + out.settings.name, Access::Write,
                            out.settings.name, "it has no frame");
    if (Result ended = EndQuantisedGif(*out.gif); !ended) return ended;
    out.gif.reset();
    return FinishWhole(out);
}

double AgifSeconds(const OutputSettings& s, size_t frames) { return frames * s.delay / 100.0; }

constexpr OutputRow kRows[] = {
    {"png", "MORPH", ".PNG", false, false, BeginFrames, nullptr, AddPngFrame, FinishFrames, nullptr, nullptr,
     nullptr},
    {"tga", "MORPH", ".TGA", false, false, BeginFrames, nullptr, AddTgaFrame, FinishFrames, nullptr, nullptr,
     nullptr},
    {"mp4", "MORPH.MP4", nullptr, true, false, BeginMp4, nullptr, AddVideo, FinishVideoFile, VideoSeconds,
     AddPlanes, PlaneColours},
    {"webm", "MORPH.WEBM", nullptr, true, false, BeginWebm, nullptr, AddVideo, FinishVideoFile, VideoSeconds,
     AddPlanes, PlaneColours},
    {"agif", "MORPH.GIF", nullptr, false, true, BeginAgif, SampleAgif, AddAgif, FinishAgif, AgifSeconds,
     nullptr, nullptr},
};

}  // namespace

std::span<const OutputRow> OutputRows() { return kRows; }

const OutputRow* FindOutputRow(std::string_view name) {
    for (const OutputRow& row : kRows)
        if (pc::equals_no_case(name, row.name)) return &row;
    return nullptr;
}

std::string OutputFrameName(const OutputRow& row, const std::string& prefix, int n) {
    return FrameFileName(prefix, static_cast<size_t>(n), row.extension);
}

std::vector<std::string> OutputFileNames(const OutputRow& row, const std::string& name, size_t frames,
                                         int first_number) {
    if (!row.extension) return {name};
    std::vector<std::string> names;
    names.reserve(frames);
    for (size_t n = 0; n < frames; ++n)
        names.push_back(OutputFrameName(row, name, first_number + static_cast<int>(n)));
    return names;
}

}  // namespace encode

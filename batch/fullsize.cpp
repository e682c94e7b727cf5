#include "fullsize.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/import.h"
#include "core/matrixfile.h"
#include "core/names.h"
#include "core/outfile.h"
#include "core/scratch.h"
#include "encode/outputs.h"
#include "encode/video.h"
#include "morph/anysize.h"
#include "morph/anysize_yuv.h"
#include "morph/ordered_pool.h"
#include "options.h"
#include "pc/dosfs.h"
#include "photo/photo.h"
#include "progress.h"

using namespace base;
using namespace core;
using namespace encode;
using namespace morph;

namespace batch {

namespace {

int Fail(const std::string& line) { return options::Say(kExitFailed, line); }

std::string CannotRead(const std::string& file, std::string reason) {
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return "Cannot read " + file + ": " + reason;
}

// The options of the run side by side, as the renderer below reads them.
struct FullOptions : SharedOptions, SizeOptions {};

// ---- The frames in order ----

// What the n-th picture of the output is: a rendered frame (its number), or
// one of the two pictures themselves.
struct Item {
    int frame = 0;  // 0: the first picture; -1: the second
};

std::vector<Item> Sequence(const FullOptions& o, int start, int end, bool pictures) {
    std::vector<Item> items;
    if (pictures) items.push_back(Item{0});
    for (int a = start; a <= end; ++a) items.push_back(Item{a});
    if (pictures && o.mode == MorphMode::Morph) items.push_back(Item{-1});
    if (o.bounce) {
        // Back towards the first picture, without repeating either end: a
        // loop then starts again on the first.
        const size_t n = items.size();
        for (size_t i = n >= 2 ? n - 2 : 0; i >= 1 && i < n; --i) items.push_back(items[i]);
    }
    return items;
}

// The fewest workers any pass of the run could start, against those asked.
struct WorkersStarted {
    int asked = 0, started = 0;
    void note(const PoolRun& run) {
        if (asked == 0 || run.workers < started) {
            asked = run.asked;
            started = run.workers;
        }
    }
};

// A video row's frames as the encoder takes them: each rendered frame
// converted to 4:2:0 by the worker that rendered it, in the colours of the
// output, and the two pictures themselves converted once. The frame is
// rendered in blue, green, red and converted, not warped in the planes
// themselves: 8-bit planes rounded at every pass would leave Y' twice the
// rounding the converted frame has (up to 2 dB further from the exact frame).
struct VideoPlanes {
    YuvCoefficients colours{};
    std::vector<uint8_t> ends[2];
};

// A blue, green, red frame of `job`'s size as 4:2:0 planes (YuvFrameBytes).
void ConvertFrame(const FullSizeJob& job, const YuvCoefficients& c, const uint8_t* bgr,
                  std::vector<uint8_t>& planes) {
    const int w = job.width, h = job.height, cw = ChromaSide(w);
    const size_t luma = static_cast<size_t>(w) * h, chroma = static_cast<size_t>(cw) * ChromaSide(h);
    planes.resize(YuvFrameBytes(w, h));
    BgrToYuv420(bgr, w, h, c, planes.data(), w, planes.data() + luma, planes.data() + luma + chroma, cw);
}

// Renders the items of `job` on the ordered pool and hands each frame to
// `take` in order; the first failure of `take` ends the run and is given
// back. With `video`, the frames are its 4:2:0 planes (YuvFrameBytes),
// otherwise blue, green, red.
template <typename Take>
Result RenderInOrder(const FullSizeJob& job, const VideoPlanes* video, const std::vector<Item>& items,
                     int total, int workers, WorkersStarted& started, Take take) {
    const size_t bytes = static_cast<size_t>(job.width) * job.height * 3;
    const auto fills = [&job](const PicturePlace& p) {
        return p.width == job.width && p.height == job.height;
    };
    const bool both_fill = fills(job.place[0]) && fills(job.place[1]);
    PoolSettings pool;
    pool.workers = workers;
    // A worker's two warped pictures and the transposed one, and a
    // picture's own when it does not fill the frame; for a video, the
    // colour frame it converts too.
    pool.item_bytes = video ? YuvFrameBytes(job.width, job.height) : bytes;
    pool.worker_bytes = ((both_fill ? 3 : 4) + (video ? 1 : 0)) * bytes;
    const auto start = [&](int) {
        return [&job, video, &items, total, bytes, scratch = FullSizeScratch{},
                colour = std::vector<uint8_t>{}](size_t i) mutable {
            std::vector<uint8_t> frame;
            const Item item = items[i];
            if (item.frame > 0) {
                const double f = FullSizeWeight(item.frame, total);
                if (video) {
                    RenderFullSizeFrame(job, f, scratch, colour);
                    ConvertFrame(job, video->colours, colour.data(), frame);
                } else {
                    RenderFullSizeFrame(job, f, scratch, frame);
                }
            } else if (video) {
                frame = video->ends[item.frame == 0 ? 0 : 1];
            } else {
                const uint8_t* picture = item.frame == 0 ? job.first : job.second;
                frame.assign(picture, picture + bytes);
            }
            return frame;
        };
    };
    Result result = Result::Ok();
    started.note(RunInOrder(items.size(), pool, start, [&](size_t i, std::vector<uint8_t>& frame) {
        result = take(i, frame);
        return result.ok();
    }));
    return result;
}

// The frames of a video row made ready: its colours, and the pictures
// themselves converted once.
void MakeVideoPlanes(const FullSizeJob& job, const YuvCoefficients& c, VideoPlanes& video) {
    video.colours = c;
    ConvertFrame(job, c, job.first, video.ends[0]);
    ConvertFrame(job, c, job.second, video.ends[1]);
}

// The pictures of a run, fitted to its size, and their shapes.
struct Pictures {
    photo::Image image[2];
    photo::Shape shape[2];
};

// Where a picture of `shape` lies in the run's frame, and how a point laid
// on it in the editor reaches the frame: back through the editor's fit to
// the picture itself, then through the run's. Both fits see the picture as
// the editor and the run decode it.
PicturePlace PlaceOf(const photo::Shape& shape, const FullOptions& o) {
    const photo::FitMap e = photo::MapOfFit(shape, {kPictureWidth, kPictureHeight, o.editor_fit});
    const photo::FitMap f = photo::MapOfFit(shape, {o.width, o.height, o.fit});
    PicturePlace p;
    p.left = f.left;
    p.top = f.top;
    p.width = f.width;
    p.height = f.height;
    // A point is the centre of its editor pixel; a frame pixel's centre is
    // half a pixel from its edge.
    p.scale_x = f.scale_x / e.scale_x;
    p.scale_y = f.scale_y / e.scale_y;
    p.offset_x = (0.5 - e.offset_x) * p.scale_x + f.offset_x - 0.5;
    p.offset_y = (0.5 - e.offset_y) * p.scale_y + f.offset_y - 0.5;
    return p;
}

// A place carried on through `map`, the fit of its frame to a smaller one.
PicturePlace Through(const PicturePlace& p, const photo::FitMap& map) {
    PicturePlace q;
    const auto x = [&](double v) { return static_cast<int>(std::lround(v * map.scale_x + map.offset_x)); };
    const auto y = [&](double v) { return static_cast<int>(std::lround(v * map.scale_y + map.offset_y)); };
    q.left = x(p.left);
    q.top = y(p.top);
    q.width = x(p.left + p.width) - q.left;
    q.height = y(p.top + p.height) - q.top;
    q.scale_x = p.scale_x * map.scale_x;
    q.scale_y = p.scale_y * map.scale_y;
    q.offset_x = (p.offset_x + 0.5) * map.scale_x + map.offset_x - 0.5;
    q.offset_y = (p.offset_y + 0.5) * map.scale_y + map.offset_y - 0.5;
    return q;
}

// The job of one size: both pictures as they are fitted to it, each in its place.
FullSizeJob JobOf(const photo::Image& first, const photo::Image& second, const PicturePlace (&place)[2],
                  const Matrices& matrices, MorphMode mode) {
    FullSizeJob job;
    job.width = first.width;
    job.height = first.height;
    job.first = first.bgr.data();
    job.second = second.bgr.data();
    job.place[0] = place[0];
    job.place[1] = place[1];
    job.matrices = PlaceMatrices(matrices, place[0], place[1]);
    job.mode = mode;
    job.planes = SplitFullSizePictures(job);
    return job;
}

// Both pictures fitted to the run's size; kExitFailed, said, when one cannot be read.
// Both pictures are decoded at once when the run may use two processors:
// two large photos take a good part of a second each, all before the first
// frame. A failure is told for the first picture before the second, as
// when they are read in turn.
int ReadPictures(const FullOptions& o, Pictures& pictures) {
    const photo::Target target{o.width, o.height, o.fit};
    Result read[2] = {Result::Ok(), Result::Ok()};
    const auto read_one = [&](int p) {
        read[p] = ReadPictureFitted(o.pictures[p], target, pictures.image[p], pictures.shape[p]);
    };
    std::exception_ptr second_failed;
    std::thread second;
    if (o.workers > 1) {
        try {
            second = std::thread([&] {
                try {
                    read_one(1);
                } catch (...) {
                    second_failed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the second is read after the first.
        }
    }
    try {
        read_one(0);
    } catch (...) {
        if (second.joinable()) second.join();
        throw;
    }
    if (second.joinable())
        second.join();
    else if (read[0])
        read_one(1);
    if (second_failed) std::rethrow_exception(second_failed);
    for (int p = 0; p < 2; ++p) {
        if (!read[p]) return Fail(CannotRead(o.pictures[p], read[p].reason()));
    }
    return kExitDone;
}

// Refuses, before anything is written, a run one of whose files would
// replace a picture or the matrix file.
int CheckOutputs(const FullOptions& o, const std::vector<std::string>& names) {
    if (const Result clash = CheckInputsAreNotOutputs(o.pictures, names); !clash)
        return Fail("Cannot write " + clash.file() + ": it is one of the pictures");
    if (!o.matrix.empty()) {
        if (const Result clash = CheckInputsAreNotOutputs({o.matrix}, names); !clash)
            return Fail("Cannot write " + clash.file() + ": it is the matrix file");
    }
    return kExitDone;
}

OutputSettings SettingsOf(const FullOptions& o, const std::string& output, const std::string& scratch) {
    OutputSettings settings;
    settings.width = o.width;
    settings.height = o.height;
    settings.name = output;
    settings.scratch = scratch;
    settings.fps = o.fps.value_or(25);
    settings.quality = o.quality;
    settings.delay = static_cast<uint16_t>(o.delay.value_or(kDefaultGifDelay));
    settings.dither = o.dither.value_or(encode::GifDither::Diffusion);
    return settings;
}

// Shows the output row the colours of every frame of the run, rendered
// small: the same colours, a small part of the work.
Result SampleColours(const OutputRow& row, Output& out, const Pictures& pictures,
                     const PicturePlace (&place)[2], const Matrices& matrices, const FullOptions& o,
                     const std::vector<Item>& items, int total, WorkersStarted& started) {
    const double shrink = std::min(1.0, std::sqrt(160.0 * 100.0 / (static_cast<double>(o.width) * o.height)));
    const photo::Target small{std::max(kMinFullSide, static_cast<int>(o.width * shrink)),
                              std::max(kMinFullSide, static_cast<int>(o.height * shrink)), photo::Fit::Crop};
    const photo::Image first_small = photo::FitImage(pictures.image[0], small),
                       second_small = photo::FitImage(pictures.image[1], small);
    const photo::FitMap to_small = photo::MapOfFit({photo::Kind::Other, o.width, o.height}, small);
    const PicturePlace small_place[2] = {Through(place[0], to_small), Through(place[1], to_small)};
    const FullSizeJob job = JobOf(first_small, second_small, small_place, matrices, o.mode);
    return RenderInOrder(job, nullptr, items, total, o.workers, started,
                         [&](size_t, const std::vector<uint8_t>& frame) {
                             return row.sample(out, frame.data(), small.width, small.height);
                         });
}

// What the run wrote, unless it is quiet.
void TellWritten(const OutputRow& row, const OutputSettings& settings, const std::vector<std::string>& names,
                 size_t frames) {
    const std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
    const std::string count = std::to_string(frames) + " frames";
    if (row.extension) {
        std::fprintf(stderr, "Wrote %s to %s: %s, %s\n", names.front().c_str(), names.back().c_str(),
                     size.c_str(), count.c_str());
    } else {
        std::fprintf(stderr, "Wrote %s: %s, %s, %.1f s\n", settings.name.c_str(), size.c_str(), count.c_str(),
                     row.seconds(settings, frames));
    }
}

// Reads the options' matrices and pictures, checks every name the run will
// write, then renders the frames on the ordered pool into the output row.
int FullSizeRun(const RenderOptions& options) {
    const FullOptions o{options, *options.size};

    MatrixSet set{StartingMatrixSet(), FrameSettings{}};
    if (!o.matrix.empty()) {
        if (const Result read = LoadMatrixSet(o.matrix, set); !read)
            return Fail(CannotRead(o.matrix, read.reason().empty() ? read.why() : read.reason()));
    }
    if (const int status = MergeFrames(o, set.frames); status != kExitDone) return status;
    Pictures pictures;
    if (const int status = ReadPictures(o, pictures); status != kExitDone) return status;
    const PicturePlace place[2] = {PlaceOf(pictures.shape[0], o), PlaceOf(pictures.shape[1], o)};

    const OutputRow& row = *FindOutputRow(FullFormatName(o.format));
    // Frame files hold the rendered frames; one file holds the pictures too.
    const std::vector<Item> items = Sequence(o, set.frames.start, set.frames.end, row.extension == nullptr);
    const std::string output = o.output.empty() ? row.default_name : o.output;
    // The folder's listing made for the check serves every frame after: new
    // names are not looked for case-blind in a folder listed again for each,
    // which would grow with the frames already there.
    const pc::CaseBlindListings listings;
    // Frame files are numbered as the frames are, as the 320x200 run numbers them.
    const std::vector<std::string> names = OutputFileNames(row, output, items.size(), set.frames.start);
    if (const int status = CheckOutputs(o, names); status != kExitDone) return status;

    // Beside the outputs: each is renamed into place on its own file
    // system, and the run writes nowhere else.
    ScratchDir scratch(FolderOf(output));
    if (!scratch.made()) return Fail("Cannot write " + output + ": " + scratch.made().reason());
    OutputSettings settings = SettingsOf(o, output, scratch.prefix());
    settings.first_number = set.frames.start;
    if (const char* note = row.note ? row.note(settings) : nullptr; note && !o.quiet)
        std::fprintf(stderr, "ZENTX: %s\n", note);
    const int total = set.frames.total;
    FrameProgress progress(!o.quiet && isatty(fileno(stderr)) != 0, items.size());
    WorkersStarted started;
    OutputPtr out;
    Result result = row.begin(settings, out);
    if (result && row.samples_colours)
        result = SampleColours(row, *out, pictures, place, set.matrices, o, items, total, started);
    if (result) {
        FullSizeJob job = JobOf(pictures.image[0], pictures.image[1], place, set.matrices, o.mode);
        // A video's frames are handed on in the planes its encoder takes.
        std::unique_ptr<VideoPlanes> video;
        if (row.add_planes) {
            video = std::make_unique<VideoPlanes>();
            MakeVideoPlanes(job, row.plane_colours(*out), *video);
        }
        const int w = job.width, cw = ChromaSide(w);
        const size_t luma = static_cast<size_t>(w) * job.height,
                     chroma = static_cast<size_t>(cw) * ChromaSide(job.height);
        result = RenderInOrder(job, video.get(), items, total, o.workers, started,
                               [&](size_t i, const std::vector<uint8_t>& frame) {
                                   const uint8_t* p = frame.data();
                                   Result added =
                                       video ? row.add_planes(*out, i, p, p + luma, p + luma + chroma, w, cw)
                                             : row.add(*out, i, p);
                                   if (added) progress.frame_done(i + 1);
                                   return added;
                               });
    }
    if (result) result = row.finish(*out);
    out.reset();  // an output not finished leaves nothing behind
    progress.end();

    if (started.started < started.asked && !o.quiet)
        std::fprintf(stderr, "ZENTX: %d of %d workers could be started; the run went on with %s\n",
                     started.started, started.asked, started.started > 1 ? "them" : "one");
    if (!result) {
        std::string reason = result.reason();
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        return Fail("Cannot write " + (result.file().empty() ? output : result.file()) + ": " + reason);
    }
    if (!o.quiet) TellWritten(row, settings, names, items.size());
    return kExitDone;
}

}  // namespace

// Every exception of the run, from its own thread or a worker's, ends here,
// after the run's workers are joined and its scratch directory is removed.
int FullSizeRender(const RenderOptions& options) {
    try {
        return FullSizeRun(options);
    } catch (const std::bad_alloc&) {
        return Fail("Not enough memory to run.");
    } catch (const std::exception& e) {
        return Fail(std::string("The run stopped: ") + e.what());
    } catch (...) {
        return Fail("The run stopped on an unknown failure.");
    }
}

}  // namespace batch

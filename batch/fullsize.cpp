#include "fullsize.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "core/matrixfile.h"
#include "core/names.h"
#include "core/outfile.h"
#include "core/scratch.h"
#include "encode/outputs.h"
#include "encode/video.h"
#include "morph/anysize.h"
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

// ---- Pictures at their own size ----

// A TGA picture of any size: uncompressed or run-length, 24 or 32 bits.
photo::Decoded DecodeTga(const std::vector<uint8_t>& b) {
    photo::Decoded d;
    if (b.size() < 18) {
        d.result = photo::Undecodable(Failure::Short, "The file is too short for a TGA picture");
        return d;
    }
    const int type = b[2], width = get_le16(&b[12]), height = get_le16(&b[14]), bpp = b[16];
    const bool rle = type == 10;
    if ((type != 2 && !rle) || b[1] != 0 || (bpp != 24 && bpp != 32) || width == 0 || height == 0) {
        d.result = photo::Undecodable(Failure::NotPicture, "Not a 24-bit true-colour TGA picture");
        return d;
    }
    const size_t pixels = static_cast<size_t>(width) * height, bytes_per = bpp / 8;
    size_t at = 18 + b[0];
    std::vector<uint8_t> raw(pixels * 3);
    for (size_t p = 0; p < pixels;) {
        size_t run = 1;
        bool repeat = false;
        if (rle) {
            if (at >= b.size()) break;
            repeat = b[at] & 0x80;
            run = (b[at] & 0x7F) + 1u;
            ++at;
        } else {
            run = pixels;
        }
        run = std::min(run, pixels - p);
        for (size_t i = 0; i < run; ++i, ++p) {
            const size_t from = repeat ? at : at + i * bytes_per;
            if (from + 3 > b.size()) {
                d.result = photo::Undecodable(Failure::Short, "The file ends before its last pixel");
                return d;
            }
            std::memcpy(&raw[p * 3], &b[from], 3);
        }
        at += repeat ? bytes_per : run * bytes_per;
    }
    if (at > b.size() || (rle && raw.size() < pixels * 3)) {
        d.result = photo::Undecodable(Failure::Short, "The file ends before its last pixel");
        return d;
    }
    // Stored bottom row first unless bit 5 says otherwise; right to left when bit 4 says so.
    const bool top_first = b[17] & 0x20, right_first = b[17] & 0x10;
    d.image.width = width;
    d.image.height = height;
    d.image.bgr.resize(pixels * 3);
    for (int y = 0; y < height; ++y) {
        const int from_y = top_first ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const int from_x = right_first ? width - 1 - x : x;
            std::memcpy(&d.image.bgr[(static_cast<size_t>(y) * width + x) * 3],
                        &raw[(static_cast<size_t>(from_y) * width + from_x) * 3], 3);
        }
    }
    return d;
}

// A picture file (TGA, PNG or JPEG, by its bytes) fitted to the target.
std::string ReadFitted(const std::string& name, const photo::Target& target, photo::Image& out) {
    int error = 0;
    pc::FilePtr f = pc::dos_open_regular(name, error);
    if (!f) return pc::dos_error_text(error);
    struct stat st;
    if (fstat(fileno(f.get()), &st) != 0) return "Cannot tell its size";
    if (st.st_size > (1LL << 30)) return "The file is too large for a picture";
    try {
        std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
        if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
            return "The file could not be read to its end";
        photo::Decoded d;
        if (photo::KindOf(bytes.data(), bytes.size()) == photo::Kind::Other) {
            d = DecodeTga(bytes);
            if (d.ok()) d.image = photo::FitImage(d.image, target);
        } else {
            d = photo::ImportPhoto(bytes.data(), bytes.size(), target);
        }
        if (!d.ok()) return d.result.why();
        out = std::move(d.image);
    } catch (const std::bad_alloc&) {
        return photo::kNoMemory;
    }
    return "";
}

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

// Renders the items of `job` on the ordered pool and hands each frame to
// `take` in order; the first failure of `take` ends the run and is given back.
template <typename Take>
Result RenderInOrder(const FullSizeJob& job, const std::vector<Item>& items, int total, int workers,
                     WorkersStarted& started, Take take) {
    const size_t bytes = static_cast<size_t>(job.width) * job.height * 3;
    PoolSettings pool;
    pool.workers = workers;
    pool.item_bytes = bytes;
    pool.worker_bytes = 3 * bytes;  // a worker's two warped pictures and the transposed one
    const auto start = [&](int) {
        return [&job, &items, total, bytes, scratch = FullSizeScratch{}](size_t i) mutable {
            std::vector<uint8_t> frame;
            const Item item = items[i];
            if (item.frame == 0)
                frame.assign(job.first, job.first + bytes);
            else if (item.frame < 0)
                frame.assign(job.second, job.second + bytes);
            else
                RenderFullSizeFrame(job, FullSizeWeight(item.frame, total), scratch, frame);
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

}  // namespace

namespace {
int FullSizeRun(const RenderOptions& options);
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

namespace {

int FullSizeRun(const RenderOptions& options) {
    const FullOptions o{options, *options.size};

    MatrixSet set{StartingMatrixSet(), FrameSettings{}};
    if (!o.matrix.empty()) {
        if (const Result read = LoadMatrixSet(o.matrix, set); !read)
            return Fail(CannotRead(o.matrix, read.reason().empty() ? read.why() : read.reason()));
    }
    if (const int status = MergeFrames(o, set.frames); status != kExitDone) return status;
    int total = set.frames.total, start = set.frames.start, end = set.frames.end;

    const photo::Target target{o.width, o.height, o.fit};
    photo::Image first, second;
    for (int p = 0; p < 2; ++p) {
        const std::string why = ReadFitted(o.pictures[p], target, p == 0 ? first : second);
        if (!why.empty()) return Fail(CannotRead(o.pictures[p], why));
    }

    FullSizeJob job;
    job.width = o.width;
    job.height = o.height;
    job.first = first.bgr.data();
    job.second = second.bgr.data();
    job.matrices = ScaleMatrices(set.matrices, o.width, o.height);
    job.mode = o.mode;

    const OutputRow& row = *FindOutputRow(FullFormatName(o.format));
    const bool frames = row.extension != nullptr;
    const std::vector<Item> items = Sequence(o, start, end, !frames);
    const std::string output = o.output.empty() ? row.default_name : o.output;
    // Every name the run writes, against both pictures, before anything is
    // written. The folder's listing made for it serves every frame after:
    // new names are not looked for case-blind in a folder listed again for
    // each, which would grow with the frames already there.
    const pc::CaseBlindListings listings;
    const std::vector<std::string> names = OutputFileNames(row, output, items.size());
    if (const Result clash = CheckInputsAreNotOutputs(o.pictures, names); !clash)
        return Fail("Cannot write " + clash.file() + ": it is one of the pictures");
    if (!o.matrix.empty()) {
        if (const Result clash = CheckInputsAreNotOutputs({o.matrix}, names); !clash)
            return Fail("Cannot write " + clash.file() + ": it is the matrix file");
    }

    // Beside the outputs: each is renamed into place on its own file
    // system, and the run writes nowhere else.
    ScratchDir scratch(FolderOf(output));
    if (!scratch.made()) return Fail("Cannot write " + output + ": " + scratch.made().reason());
    FrameProgress progress(!o.quiet && isatty(fileno(stderr)) != 0, items.size());
    OutputSettings settings;
    settings.width = o.width;
    settings.height = o.height;
    settings.name = output;
    settings.scratch = scratch.prefix();
    settings.fps = o.fps.value_or(25);
    settings.quality = o.quality;
    settings.delay = static_cast<uint16_t>(o.delay.value_or(kDefaultGifDelay));
    settings.dither = o.dither;

    WorkersStarted started;
    Result result = Result::Ok();
    OutputPtr out;
    if (result = row.begin(settings, out); result && row.samples_colours) {
        // The colours of every frame of the run, rendered small first: the
        // same colours, a small part of the work.
        const double shrink =
            std::min(1.0, std::sqrt(160.0 * 100.0 / (static_cast<double>(o.width) * o.height)));
        const photo::Target small{std::max(kMinFullSide, static_cast<int>(o.width * shrink)),
                                  std::max(kMinFullSide, static_cast<int>(o.height * shrink)),
                                  photo::Fit::Crop};
        const photo::Image first_small = photo::FitImage(first, small),
                           second_small = photo::FitImage(second, small);
        FullSizeJob sample = job;
        sample.width = small.width;
        sample.height = small.height;
        sample.first = first_small.bgr.data();
        sample.second = second_small.bgr.data();
        sample.matrices = ScaleMatrices(set.matrices, small.width, small.height);
        result = RenderInOrder(sample, items, total, o.workers, started,
                               [&](size_t, const std::vector<uint8_t>& frame) {
                                   row.sample(*out, frame.data(), small.width, small.height);
                                   return Result::Ok();
                               });
    }
    if (result) {
        result = RenderInOrder(job, items, total, o.workers, started,
                               [&](size_t i, const std::vector<uint8_t>& frame) {
                                   Result added = row.add(*out, i, frame.data());
                                   if (added) progress.frame_done(i + 1);
                                   return added;
                               });
    }
    if (result) result = row.finish(*out);
    out.reset();
    progress.end();
    if (started.started < started.asked && !o.quiet)
        std::fprintf(stderr, "ZENTX: %d of %d workers could be started; the run went on with %s\n",
                     started.started, started.asked, started.started > 0 ? "them" : "one");
    if (!result) {
        std::string reason = result.reason();
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        return Fail("Cannot write " + (result.file().empty() ? output : result.file()) + ": " + reason);
    }
    if (!o.quiet) {
        const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
        const std::string count = std::to_string(items.size()) + " frames";
        if (frames) {
            std::fprintf(stderr, "Wrote %s to %s: %s, %s\n", names.front().c_str(), names.back().c_str(),
                         size.c_str(), count.c_str());
        } else {
            std::fprintf(stderr, "Wrote %s: %s, %s, %.1f s\n", output.c_str(), size.c_str(), count.c_str(),
                         row.seconds(settings, items.size()));
        }
    }
    return kExitDone;
}

}  // namespace

}  // namespace batch

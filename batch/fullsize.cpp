#include "fullsize.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "batch/batch.h"
#include "core/import.h"
#include "core/matrixfile.h"
#include "core/outfile.h"
#include "core/scratch.h"
#include "encode/agifmake.h"
#include "encode/frames.h"
#include "encode/quantize.h"
#include "encode/video.h"
#include "morph/anysize.h"
#include "options.h"
#include "pc/ascii_case.h"
#include "pc/dosfs.h"
#include "photo/photo.h"

using namespace base;
using namespace core;
using namespace encode;
using namespace morph;

namespace batch {

namespace {

using options::Arg;
using options::ArgWalk;
using options::Usage;
using pc::equals_no_case;

enum class FullFormat { Png, Tga, Mp4, Webm, Agif };

constexpr int kMaxFullFrames = 9999;
constexpr int kMaxFps = 240;

bool IsVideo(FullFormat f) { return f == FullFormat::Mp4 || f == FullFormat::Webm; }

int Fail(const std::string& line) { return options::Say(kExitFailed, line); }

std::string CannotRead(const std::string& file, std::string reason) {
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return "Cannot read " + file + ": " + reason;
}

// A number from `low` to `high` in decimal digits.
std::optional<long> Number(std::string_view text, long low, long high) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return std::nullopt;
    return v;
}

struct FullOptions {
    int width = 0, height = 0;
    photo::Fit fit = photo::Fit::Crop;
    FullFormat format = FullFormat::Png;
    MorphMode mode = MorphMode::Morph;
    std::string matrix, output;
    std::optional<int> total, start, end, quality, fps, delay;
    bool bounce = false, dither = false, quiet = false;
    int workers = 1;
    std::vector<std::string> pictures;
};

// The options of a full-size run; a status other than kExitDone ends it.
int ParseFull(int argc, char** argv, FullOptions& o) {
    o.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    ArgWalk walk{argc, argv, 1};
    if (argc > 1 && std::strcmp(argv[1], "--render") == 0) walk.at = 2;
    for (Arg a; walk.next(a);) {
        if (!a.option) {
            o.pictures.emplace_back(a.text);
            continue;
        }
        const std::string name(a.text);
        const auto value = [&]() { return std::string(a.value); };
        auto number = [&](long low, long high, std::optional<int>& into) {
            const std::string range = std::to_string(low) + " to " + std::to_string(high);
            if (!walk.value(a)) return Usage(name + " needs a number from " + range);
            const std::optional<long> v = Number(a.value, low, high);
            if (!v) return Usage(name + " needs a number from " + range + ", not \"" + value() + "\"");
            into = static_cast<int>(*v);
            return kExitDone;
        };
        int status = kExitDone;
        if (name == "--help") {
            PrintUsage(stdout);
            return -1;
        } else if (name == "--quiet") {
            o.quiet = true;
        } else if (name == "--bounce") {
            o.bounce = true;
        } else if (name == "--dither") {
            o.dither = true;
        } else if (name == "--size") {
            const std::string bad = "--size needs WIDTHxHEIGHT, each from " + std::to_string(kMinFullSide) +
                                    " to " + std::to_string(kMaxFullSide);
            if (!walk.value(a)) return Usage(bad);
            const std::string_view v = a.value;
            const size_t x = v.find_first_of("xX");
            const std::optional<long> w = x == std::string_view::npos
                                              ? std::nullopt
                                              : Number(v.substr(0, x), kMinFullSide, kMaxFullSide);
            const std::optional<long> h = x == std::string_view::npos
                                              ? std::nullopt
                                              : Number(v.substr(x + 1), kMinFullSide, kMaxFullSide);
            if (!w || !h) return Usage(bad + ", not \"" + value() + "\"");
            o.width = static_cast<int>(*w);
            o.height = static_cast<int>(*h);
        } else if (name == "--fit") {
            if (!walk.value(a)) return Usage("--fit needs crop or pad");
            if (equals_no_case(a.value, "crop")) {
                o.fit = photo::Fit::Crop;
            } else if (equals_no_case(a.value, "pad")) {
                o.fit = photo::Fit::Pad;
            } else {
                return Usage("--fit needs crop or pad, not \"" + value() + "\"");
            }
        } else if (name == "--format") {
            const char* formats = "--format with --size needs png, tga, mp4, webm or agif";
            if (!walk.value(a)) return Usage(formats);
            const std::pair<const char*, FullFormat> known[] = {{"png", FullFormat::Png},
                                                                {"tga", FullFormat::Tga},
                                                                {"mp4", FullFormat::Mp4},
                                                                {"webm", FullFormat::Webm},
                                                                {"agif", FullFormat::Agif}};
            bool found = false;
            for (const auto& [text, format] : known) {
                if (equals_no_case(a.value, text)) {
                    o.format = format;
                    found = true;
                }
            }
            if (!found) return Usage(std::string(formats) + ", not \"" + value() + "\"");
        } else if (name == "--mode") {
            if (!walk.value(a)) return Usage("--mode needs morph or warp");
            if (equals_no_case(a.value, "morph")) {
                o.mode = MorphMode::Morph;
            } else if (equals_no_case(a.value, "warp")) {
                o.mode = MorphMode::Warp;
            } else {
                return Usage("--mode needs morph or warp, not \"" + value() + "\"");
            }
        } else if (name == "--matrix") {
            if (!walk.value(a) || a.value.empty()) return Usage("--matrix needs a file name");
            o.matrix = value();
        } else if (name == "--output") {
            if (!walk.value(a) || a.value.empty()) return Usage("--output needs a name");
            o.output = value();
        } else if (name == "--total") {
            status = number(1, kMaxFullFrames, o.total);
        } else if (name == "--start") {
            status = number(1, kMaxFullFrames, o.start);
        } else if (name == "--end") {
            status = number(1, kMaxFullFrames, o.end);
        } else if (name == "--fps") {
            status = number(1, kMaxFps, o.fps);
        } else if (name == "--quality") {
            status = number(0, kMaxVp9Quality, o.quality);
        } else if (name == "--delay") {
            status = number(1, 65535, o.delay);
        } else if (name == "--jobs") {
            std::optional<int> jobs;
            status = number(1, 255, jobs);
            if (jobs) o.workers = *jobs;
        } else {
            return Usage("unknown option " + name);
        }
        if (status != kExitDone) return status;
    }
    if (o.pictures.size() != 2) return Usage("two picture names are needed");
    const char* format_name[] = {"png", "tga", "mp4", "webm", "agif"};
    const std::string fname = format_name[static_cast<int>(o.format)];
    if (IsVideo(o.format) && (o.width % 2 != 0 || o.height % 2 != 0))
        return Usage("--size " + std::to_string(o.width) + "x" + std::to_string(o.height) + ": " + fname +
                     " needs an even width and height");
    if (o.fps && !IsVideo(o.format)) return Usage("--fps is for mp4 and webm only");
    if (o.quality && !IsVideo(o.format)) return Usage("--quality is for mp4 and webm only");
    if (o.quality && o.format == FullFormat::Mp4 && *o.quality > kMaxH264Quality)
        return Usage("--quality for mp4 needs a number from 0 to " + std::to_string(kMaxH264Quality));
    if ((o.delay || o.dither) && o.format != FullFormat::Agif)
        return Usage(std::string(o.delay ? "--delay" : "--dither") + " is for --format agif only");
    return kExitDone;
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

// Renders the items on `workers` threads, at most `ahead` frames beyond the
// one being handed on, and hands each finished frame to `take` in order.
// `take` failing stops the run.
template <typename Take>
Result RenderInOrder(const FullSizeJob& job, const std::vector<Item>& items, int total, int workers,
                     Take take) {
    std::mutex lock;
    std::condition_variable changed;
    std::map<size_t, std::vector<uint8_t>> done;
    size_t next_to_render = 0, next_to_take = 0;
    bool stop = false, no_memory = false;
    const size_t ahead = static_cast<size_t>(workers) * 2;
    const size_t bytes = static_cast<size_t>(job.width) * job.height * 3;

    auto work = [&]() {
        FullSizeScratch scratch;
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> held(lock);
                changed.wait(held, [&] {
                    return stop || next_to_render >= items.size() || next_to_render < next_to_take + ahead;
                });
                if (stop || next_to_render >= items.size()) return;
                i = next_to_render++;
            }
            std::vector<uint8_t> frame;
            const Item item = items[i];
            try {
                if (item.frame == 0) {
                    frame.assign(job.first, job.first + bytes);
                } else if (item.frame < 0) {
                    frame.assign(job.second, job.second + bytes);
                } else {
                    RenderFullSizeFrame(job, FullSizeWeight(item.frame, total), scratch, frame);
                }
            } catch (const std::bad_alloc&) {
                std::lock_guard<std::mutex> held(lock);
                no_memory = stop = true;
                changed.notify_all();
                return;
            }
            std::lock_guard<std::mutex> held(lock);
            done.emplace(i, std::move(frame));
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < std::max(1, workers); ++w) threads.emplace_back(work);
    Result result = Result::Ok();
    for (size_t i = 0; i < items.size() && result; ++i) {
        std::vector<uint8_t> frame;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return done.count(i) > 0 || no_memory; });
            if (no_memory) {
                result = Result::Fail(Failure::NoMemory, "Not enough memory to run.", Access::Write, "",
                                      photo::kNoMemory);
                break;
            }
            frame = std::move(done[i]);
            done.erase(i);
            next_to_take = i + 1;
            changed.notify_all();
        }
        result = take(i, frame);
    }
    {
        std::lock_guard<std::mutex> held(lock);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : threads) t.join();
    return result;
}

// Frames done of total, frames a second and time left, in place on a
// terminal; nothing elsewhere or when quiet.
class Progress {
  public:
    Progress(bool show, size_t total)
        : show_(show), total_(total), start_(std::chrono::steady_clock::now()) {}
    void frame_done(size_t done) {
        if (!show_) return;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double rate = seconds > 0 ? done / seconds : 0;
        const double left = rate > 0 ? (total_ - done) / rate : 0;
        std::fprintf(stderr, "\rFrame %zu of %zu, %.1f frames a second, about %.0f s left   ", done, total_,
                     rate, left);
        std::fflush(stderr);
        open_ = true;
    }
    void end() {
        if (open_) std::fputc('\n', stderr);
        open_ = false;
    }
    double rate(size_t done) const {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        return seconds > 0 ? done / seconds : 0;
    }

  private:
    bool show_;
    size_t total_;
    std::chrono::steady_clock::time_point start_;
    bool open_ = false;
};

std::string FrameName(const std::string& prefix, int n, FullFormat format) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", n);
    return prefix + number + (format == FullFormat::Png ? ".PNG" : ".TGA");
}

// Writes the run into one file (video, animated GIF) under its temporary
// name, then puts it in place.
template <typename Write>
Result WholeOutput(const std::string& name, const std::string& scratch, Write write) {
    TempFile temp;
    if (Result made = CreateTempFile(name, scratch, temp); !made) return made;
    Result written = write(temp.file.get());
    errno = 0;
    const bool closed = pc::dos_fclose_checked(temp.file);
    if (written && !closed)
        written = Result::Fail(Failure::WriteFailed, "Unable to write " + name, Access::Write, name,
                               pc::dos_error_text(errno != 0 ? errno : EIO));
    if (!written) {
        unlink(temp.path.c_str());
        return written;
    }
    return CommitFile(temp.path, name);
}

}  // namespace

namespace {
int FullSizeRun(int argc, char** argv);
}  // namespace

bool WantsFullSize(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") return false;
        if (a == "--size" || a.substr(0, 7) == "--size=") return true;
    }
    return false;
}

void PrintFullSizeUsage(FILE* out) {
    std::fprintf(out,
                 "        ZENTX --render --size WxH [--fit crop|pad] [--matrix NAME.MTX]\n"
                 "              [--format png|tga|mp4|webm|agif] [--fps N] [--quality N] [--dither]\n"
                 "              [--delay N] [--bounce] [--output NAME] [--mode morph|warp]\n"
                 "              [--total N] [--start N] [--end N] [--jobs N] [--quiet] [--]\n"
                 "              first second\n");
}

void PrintFullSizeHelp(FILE* out) {
    std::fprintf(out,
                 "--size renders at W by H (16 to 8192; even for mp4 and webm) in full colour:\n"
                 "each picture (TGA, PNG or JPEG of any size) is fitted at its own resolution\n"
                 "(--fit, crop unless given), and the matrix file's points, placed on 320x200\n"
                 "in the editor, are scaled so that the border stays on the border; the warp\n"
                 "is filtered. png (the default) and tga write MORPH0001.PNG (.TGA) and on;\n"
                 "mp4 (H.264), webm (VP9) and agif write MORPH.MP4, MORPH.WEBM or MORPH.GIF:\n"
                 "the first picture, the frames, the second picture. --output names the file,\n"
                 "or the frames' folder and prefix. --fps sets the video's rate (25 unless\n"
                 "given), --quality its constant rate factor (mp4 0 to 51, 20 unless given;\n"
                 "webm 0 to 63, 32 unless given); --dither dithers the agif's palette.\n"
                 "--bounce adds the frames back to the first picture, for a seamless loop.\n"
                 "--total, --start and --end take 1 to 9999 with --size.\n"
                 "From two photos to a video, after laying the matrix in the editor:\n"
                 "  ZENTX me.jpg cat.jpg        (Save Matrix as FACES)\n"
                 "  ZENTX --render --size 1920x1080 --matrix FACES.MTX --format mp4 me.jpg cat.jpg\n");
}

int FullSizeRender(int argc, char** argv) {
    try {
        return FullSizeRun(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("Not enough memory to run.");
    }
}

namespace {

int FullSizeRun(int argc, char** argv) {
    FullOptions o;
    if (const int status = ParseFull(argc, argv, o); status != kExitDone)
        return status < 0 ? kExitDone : status;

    MatrixSet set{StartingMatrixSet(), FrameSettings{}};
    if (!o.matrix.empty()) {
        if (const Result read = LoadMatrixSet(o.matrix, set); !read)
            return Fail(CannotRead(o.matrix, read.reason().empty() ? read.why() : read.reason()));
    }
    int total = set.frames.total, start = set.frames.start, end = set.frames.end;
    if (o.total) {
        total = *o.total;
        if (!o.end) end = total;
        if (!o.start) start = 1;
    }
    if (o.start) start = *o.start;
    if (o.end) end = *o.end;
    if (start > end)
        return Usage("--start " + std::to_string(start) + " is after --end " + std::to_string(end));
    if (end > total)
        return Usage("--end " + std::to_string(end) + " is beyond --total " + std::to_string(total));

    const photo::Target target{o.width, o.height, o.fit};
    photo::Image first, second;
    for (int p = 0; p < 2; ++p) {
        if (const Result read = ReadPictureFitted(o.pictures[p], target, p == 0 ? first : second); !read)
            return Fail(CannotRead(o.pictures[p], read.reason()));
    }

    FullSizeJob job;
    job.width = o.width;
    job.height = o.height;
    job.first = first.bgr.data();
    job.second = second.bgr.data();
    job.matrices = ScaleMatrices(set.matrices, o.width, o.height);
    job.mode = o.mode;

    const bool frames = o.format == FullFormat::Png || o.format == FullFormat::Tga;
    const std::vector<Item> items = Sequence(o, start, end, !frames);
    const char* default_name[] = {"MORPH", "MORPH", "MORPH.MP4", "MORPH.WEBM", "MORPH.GIF"};
    const std::string output = o.output.empty() ? default_name[static_cast<int>(o.format)] : o.output;
    for (const std::string& picture : o.pictures) {
        const std::string first_output = frames ? FrameName(output, 1, o.format) : output;
        if (pc::dos_same_file(picture, first_output))
            return Fail("Cannot write " + first_output + ": it is one of the pictures");
    }

    ScratchDir scratch;
    if (!scratch.made()) return Fail("Cannot write " + output + ": " + scratch.made().reason());
    Progress progress(!o.quiet && isatty(fileno(stderr)) != 0, items.size());
    const auto tell = [&](size_t i) { progress.frame_done(i + 1); };
    const std::string size_text = std::to_string(o.width) + "x" + std::to_string(o.height);
    Result result = Result::Ok();
    std::string wrote;

    if (frames) {
        result =
            RenderInOrder(job, items, total, o.workers, [&](size_t i, const std::vector<uint8_t>& frame) {
                const std::string name = FrameName(output, static_cast<int>(i) + 1, o.format);
                std::vector<uint8_t> bytes;
                if (o.format == FullFormat::Png) {
                    if (const Result made = EncodeFramePng(frame.data(), o.width, o.height, bytes); !made)
                        return Result::Fail(made.kind(), "Unable to write " + name, Access::Write, name,
                                            made.why());
                } else {
                    bytes = EncodeFrameTga(frame.data(), o.width, o.height);
                }
                if (Result written = WriteWholeFile(name, bytes.data(), bytes.size(), scratch.prefix());
                    !written)
                    return written;
                tell(i);
                return Result::Ok();
            });
        wrote = FrameName(output, 1, o.format) + " to " +
                FrameName(output, static_cast<int>(items.size()), o.format) + ": " + size_text + ", " +
                std::to_string(items.size()) + " frames";
    } else if (IsVideo(o.format)) {
        VideoSettings v;
        v.codec = o.format == FullFormat::Mp4 ? VideoCodec::H264 : VideoCodec::Vp9;
        v.width = o.width;
        v.height = o.height;
        v.fps = o.fps.value_or(25);
        v.quality =
            o.quality.value_or(v.codec == VideoCodec::H264 ? kDefaultH264Quality : kDefaultVp9Quality);
        result = WholeOutput(output, scratch.prefix(), [&](std::FILE* file) {
            VideoWriterPtr video;
            if (Result opened = OpenVideo(file, output.c_str(), v, video); !opened) return opened;
            Result r =
                RenderInOrder(job, items, total, o.workers, [&](size_t i, const std::vector<uint8_t>& frame) {
                    Result added = AddVideoFrame(*video, frame.data());
                    if (added) tell(i);
                    return added;
                });
            return r ? FinishVideo(*video) : r;
        });
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(items.size()) / v.fps);
        wrote = output + ": " + size_text + ", " + std::to_string(items.size()) + " frames, " + seconds;
    } else {
        const uint16_t delay = static_cast<uint16_t>(o.delay.value_or(kDefaultGifDelay));
        result = WholeOutput(output, scratch.prefix(), [&](std::FILE* file) {
            // The palette from every frame of the run, rendered small first:
            // the colours are the same, the work a small part.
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
            GifPaletteMakerPtr maker = StartGifPalette();
            (void)RenderInOrder(sample, items, total, o.workers,
                                [&](size_t, const std::vector<uint8_t>& frame) {
                                    AddToGifPalette(*maker, frame.data(), small.width, small.height);
                                    return Result::Ok();
                                });
            QuantisedGifPtr gif;
            if (Result begun =
                    BeginQuantisedGif(file, output.c_str(), o.width, o.height, delay, o.dither, *maker, gif);
                !begun)
                return begun;
            Result r =
                RenderInOrder(job, items, total, o.workers, [&](size_t i, const std::vector<uint8_t>& frame) {
                    Result added = AddQuantisedGifFrame(*gif, frame.data());
                    if (added) tell(i);
                    return added;
                });
            return r ? EndQuantisedGif(*gif) : r;
        });
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", items.size() * delay / 100.0);
        wrote = output + ": " + size_text + ", " + std::to_string(items.size()) + " frames, " + seconds;
    }
    progress.end();
    if (!result) {
        std::string reason = result.reason();
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        return Fail("Cannot write " + (result.file().empty() ? output : result.file()) + ": " + reason);
    }
    if (!o.quiet) std::fprintf(stderr, "Wrote %s\n", wrote.c_str());
    return kExitDone;
}

}  // namespace

}  // namespace batch

// Our GIF and FLI files read by decoders that no one here wrote: ffmpeg,
// ImageMagick and the giflib tools, run as programs. A test whose tool is
// missing is skipped with a message that names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/matrix.h"
#include "core/names.h"
#include "encode/agifmake.h"
#include "encode/encode.h"
#include "encode/flimake.h"
#include "encode/gifmake.h"
#include "fli/fli_format.h"
#include "morph/frameloop.h"
#include "support.h"
#include "support/recording_view.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

using namespace base;
using namespace fli;
using namespace core;
using namespace encode;
using namespace morph;
using namespace enc_test;

namespace {

using Bytes = std::vector<uint8_t>;

bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_TOOL(tool, package)                                         \
    if (!HaveTool(tool))                                                    \
    GTEST_SKIP() << tool << " is not installed (Debian package " << package \
                 << "): this interoperability check did not run"

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Pixels through an 8-bit palette, red, green, blue.
Bytes Rgb(const Bytes& pal, const Bytes& indices) {
    Bytes out;
    out.reserve(indices.size() * 3);
    for (uint8_t i : indices) out.insert(out.end(), pal.begin() + i * 3, pal.begin() + i * 3 + 3);
    return out;
}

// Where two pictures first differ, for a readable failure.
std::string FirstDifference(const Bytes& got, const Bytes& want) {
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); i += 3) {
        if (std::memcmp(&got[i], &want[i], 3) != 0) {
            std::ostringstream s;
            s << "pixel (" << (i / 3) % 320 << ", " << (i / 3) / 320 << "): got " << int(got[i]) << ","
              << int(got[i + 1]) << "," << int(got[i + 2]) << " want " << int(want[i]) << ","
              << int(want[i + 1]) << "," << int(want[i + 2]);
            return s.str();
        }
    }
    return "";
}

// ffmpeg widens the file's 6-bit colours to 8 bits as v * 4 + v / 16
// (60 -> 243, 32 -> 130); found by decoding files of known colours.
Bytes FfmpegPalette(const Palette& pal) {
    Bytes out(768);
    for (int i = 0; i < 768; ++i) {
        const int v = pal[i] >> 2;
        out[i] = static_cast<uint8_t>(v * 4 + v / 16);
    }
    return out;
}

// The 320 x 200 RGB pictures of a file that holds them one after the other.
std::vector<Bytes> SplitFrames(const Bytes& raw) {
    std::vector<Bytes> frames;
    for (size_t at = 0; at + kPictureBytes <= raw.size(); at += kPictureBytes)
        frames.emplace_back(raw.begin() + at, raw.begin() + at + kPictureBytes);
    EXPECT_EQ(raw.size() % kPictureBytes, 0u);
    return frames;
}

// Every picture ffmpeg decodes from the file, in order.
std::vector<Bytes> FfmpegFrames(const std::string& name) {
    EXPECT_EQ(Shell("ffmpeg -nostdin -v error -i " + name +
                    " -vsync passthrough -f rawvideo -pix_fmt rgb24 -y ffmpeg.raw"),
              0);
    return SplitFrames(ReadFile("ffmpeg.raw"));
}

// ffmpeg shows every frame of the file: the pictures, the ring frame and,
// for the closing frame that changes nothing, the ring picture once more.
void ExpectFfmpegReads(const std::string& name, const Remapped& r, const std::vector<Bytes>& pictures) {
    const std::vector<Bytes> frames = FfmpegFrames(name);
    ASSERT_EQ(frames.size(), pictures.size() + 1);
    const Bytes pal = FfmpegPalette(r.pal);
    for (size_t i = 0; i < frames.size(); ++i) {
        const Bytes& want = pictures[std::min(i, pictures.size() - 1)];
        EXPECT_EQ(FirstDifference(frames[i], Rgb(pal, want)), "") << "frame " << i;
    }
}

// ImageMagick: its colour map and the pixels it decodes.
void ExpectImageMagickReads(const std::string& name, const Palette& pal, const Bytes& indices) {
    ASSERT_EQ(Shell("identify -verbose " + name + " > identify.txt"), 0);
    std::istringstream text(std::string(reinterpret_cast<const char*>(ReadFile("identify.txt").data()),
                                        ReadFile("identify.txt").size()));
    Bytes colours;
    std::string line;
    bool in_map = false;
    while (std::getline(text, line)) {
        if (line.find("Colormap entries:") != std::string::npos) {
            EXPECT_NE(line.find("256"), std::string::npos) << line;
            continue;
        }
        if (line.find("Colormap:") != std::string::npos) {
            in_map = true;
            continue;
        }
        if (!in_map) continue;
        int index, r, g, b;
        if (std::sscanf(line.c_str(), " %d: (%d,%d,%d)", &index, &r, &g, &b) != 4) break;
        EXPECT_EQ(index, static_cast<int>(colours.size() / 3));
        colours.insert(colours.end(),
                       {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
    }
    EXPECT_EQ(colours, Bytes(pal.begin(), pal.end())) << "ImageMagick's colour map of " << name;

    ASSERT_EQ(Shell("convert " + name + " -depth 8 rgb:magick.rgb"), 0);
    EXPECT_EQ(FirstDifference(ReadFile("magick.rgb"), Rgb(Bytes(pal.begin(), pal.end()), indices)), "")
        << "ImageMagick's pixels of " << name;
}

// giflib: gifbuild -d lists the colour map and every pixel's index.
void ExpectGiflibReads(const std::string& name, const Palette& pal, const Bytes& indices) {
    ASSERT_EQ(Shell("gifbuild -d " + name + " > gifbuild.txt"), 0);
    const Bytes dump = ReadFile("gifbuild.txt");
    std::istringstream text(std::string(dump.begin(), dump.end()));
    Bytes colours, got;
    std::string line;
    bool in_bits = false;
    while (std::getline(text, line)) {
        int r, g, b;
        if (!in_bits && std::sscanf(line.c_str(), " rgb %d %d %d", &r, &g, &b) == 3) {
            colours.insert(colours.end(),
                           {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
        } else if (line.rfind("image bits", 0) == 0) {
            EXPECT_NE(line.find("320 by 200"), std::string::npos) << line;
            in_bits = true;
        } else if (in_bits) {
            if (line.empty() || line[0] == '#') break;
            for (size_t i = 0; i + 1 < line.size(); i += 2)
                got.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        }
    }
    EXPECT_EQ(colours, Bytes(pal.begin(), pal.end())) << "giflib's colour map of " << name;
    ASSERT_EQ(got.size(), indices.size()) << "giflib's pixels of " << name;
    EXPECT_TRUE(got == indices) << "giflib's pixels of " << name;
}

// ---- Animated GIFs: every frame as shown, the loop count and the delays ----
struct AnimationRead {
    std::vector<Bytes> frames;  // red, green, blue, each frame drawn over the ones before
    int loops = -1;             // -1: no loop count found; kLoopsNotShown: the decoder shows none
    std::vector<int> delays;    // hundredths of a second
};

constexpr int kLoopsNotShown = -2;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The Pillow of the system's own Python (another python3 may come first on PATH).
constexpr const char* kSystemPython = "/usr/bin/python3";

bool HavePillow() { return Shell(std::string(kSystemPython) + " -c 'import PIL' >/dev/null 2>&1") == 0; }

AnimationRead PillowReads(const std::string& name) {
    std::ofstream("pillow.py") << "import sys\n"
                                  "from PIL import Image, ImageSequence\n"
                                  "im = Image.open(sys.argv[1])\n"
                                  "with open('pillow.rgb', 'wb') as out, open('pillow.txt', 'w') as txt:\n"
                                  "    txt.write('loop %d\\n' % im.info.get('loop', -1))\n"
                                  "    for frame in ImageSequence.Iterator(im):\n"
                                  "        out.write(frame.convert('RGB').tobytes())\n"
                                  "        txt.write('duration %d\\n' % frame.info.get('duration', -10))\n";
    AnimationRead read;
    EXPECT_EQ(Shell(std::string(kSystemPython) + " pillow.py " + name), 0);
    read.frames = SplitFrames(ReadFile("pillow.rgb"));
    std::istringstream text(Text(ReadFile("pillow.txt")));
    std::string word;
    int value;
    while (text >> word >> value) {
        if (word == "loop") read.loops = value;
        if (word == "duration") read.delays.push_back(value / 10);  // milliseconds
    }
    return read;
}

AnimationRead ImageMagickReads(const std::string& name) {
    AnimationRead read;
    EXPECT_EQ(Shell("convert " + name + " -coalesce -depth 8 rgb:magick.rgb"), 0);
    read.frames = SplitFrames(ReadFile("magick.rgb"));
    EXPECT_EQ(Shell("identify -format '%T\\n' " + name + " > delays.txt"), 0);
    std::istringstream delays(Text(ReadFile("delays.txt")));
    for (int d; delays >> d;) read.delays.push_back(d);
    EXPECT_EQ(Shell("identify -verbose " + name + " > identify.txt"), 0);
    std::istringstream text(Text(ReadFile("identify.txt")));
    for (std::string line; std::getline(text, line);) {
        if (std::sscanf(line.c_str(), " Iterations: %d", &read.loops) == 1) break;
    }
    return read;
}

// giflib's dump of the blocks, each image drawn over the screen by the test,
// leaving the pixels of its transparent index as they were.
AnimationRead GiflibReads(const std::string& name) {
    AnimationRead read;
    EXPECT_EQ(Shell("gifbuild -d " + name + " > gifbuild.txt"), 0);
    std::istringstream text(Text(ReadFile("gifbuild.txt")));
    Bytes map, screen(kPictureBytes, 0);
    int left = 0, top = 0, width = 0, height = 0, row = -1, value, transparent = -1;
    for (std::string line; std::getline(text, line);) {
        int r, g, b;
        if (row >= 0) {
            for (int x = 0; x < width && 2 * x + 1 < static_cast<int>(line.size()); ++x) {
                const int index = std::stoi(line.substr(2 * x, 2), nullptr, 16);
                if (index == transparent) continue;
                const size_t at = (static_cast<size_t>(top + row) * kPictureWidth + left + x) * 3;
                std::copy_n(map.begin() + index * 3, 3, screen.begin() + static_cast<ptrdiff_t>(at));
            }
            if (++row == height) {
                read.frames.push_back(screen);
                row = -1;
            }
        } else if (std::sscanf(line.c_str(), " rgb %d %d %d", &r, &g, &b) == 3) {
            map.insert(map.end(),
                       {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
        } else if (std::sscanf(line.c_str(), "netscape loop %d", &value) == 1) {
            read.loops = value;
        } else if (std::sscanf(line.c_str(), " transparent index %d", &value) == 1) {
            transparent = value;  // -1: none
        } else if (std::sscanf(line.c_str(), " delay %d", &value) == 1) {
            read.delays.push_back(value);
        } else if (std::sscanf(line.c_str(), "image left %d", &value) == 1) {
            left = value;
        } else if (std::sscanf(line.c_str(), "image top %d", &value) == 1) {
            top = value;
        } else if (std::sscanf(line.c_str(), "image bits %d by %d", &width, &height) == 2) {
            EXPECT_EQ(map.size(), 768u);
            row = 0;
        }
    }
    return read;
}

// ffmpeg: the pictures it composes and, from ffprobe, each frame's time; it
// shows no loop count.
AnimationRead FfmpegReads(const std::string& name) {
    AnimationRead read;
    read.frames = FfmpegFrames(name);
    read.loops = kLoopsNotShown;
    EXPECT_EQ(Shell("ffprobe -v error -select_streams v -show_entries packet=duration -of csv=p=0 " + name +
                    " > ffprobe.txt"),
              0);
    std::istringstream text(Text(ReadFile("ffprobe.txt")));
    for (int d; text >> d;) read.delays.push_back(d);  // in the GIF's own hundredths
    return read;
}

struct GifDecoder {
    const char* name;
    AnimationRead (*read)(const std::string& name);
};
constexpr GifDecoder kGifDecoders[] = {{"Pillow", PillowReads},
                                       {"ImageMagick", ImageMagickReads},
                                       {"giflib", GiflibReads},
                                       {"ffmpeg", FfmpegReads}};

#define REQUIRE_GIF_DECODERS()                                                                         \
    REQUIRE_TOOL("ffmpeg", "ffmpeg");                                                                  \
    REQUIRE_TOOL("convert", "imagemagick");                                                            \
    REQUIRE_TOOL("identify", "imagemagick");                                                           \
    REQUIRE_TOOL("gifbuild", "giflib-tools");                                                          \
    if (!HavePillow())                                                                                 \
    GTEST_SKIP() << "Pillow is not installed for " << kSystemPython << " (Debian package python3-pil)" \
                 << ": this interoperability check did not run"

// Each decoder shows the animated GIF `gif` as ffmpeg shows the first
// `count` frames of `fli`, for ever, `delay` hundredths of a second a frame.
void ExpectGifShowsFli(const std::string& gif, const std::string& fli, size_t count, int delay) {
    const std::vector<Bytes> want = FfmpegFrames(fli);
    ASSERT_GE(want.size(), count);
    for (const GifDecoder& decoder : kGifDecoders) {
        SCOPED_TRACE(decoder.name);
        const AnimationRead read = decoder.read(gif);
        if (read.loops != kLoopsNotShown) {
            EXPECT_EQ(read.loops, 0);
        }
        EXPECT_EQ(read.delays, std::vector<int>(count, delay));
        ASSERT_EQ(read.frames.size(), count);
        for (size_t k = 0; k < count; ++k)
            EXPECT_EQ(FirstDifference(read.frames[k], want[k]), "") << "frame " << k;
    }
}

// Pictures with many colours, smooth enough to give delta frames.
Frame FirstPicture() {
    Frame f(kPictureBytes);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            SetPixel(f, x, y, static_cast<uint8_t>(x * 3 / 4), static_cast<uint8_t>(y),
                     static_cast<uint8_t>(((x / 40 + y / 40) % 2) ? 200 : 40));
    return f;
}
Frame SecondPicture() {
    Frame f(kPictureBytes);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool disc = (x - 160) * (x - 160) + (y - 100) * (y - 100) < 60 * 60;
            SetPixel(f, x, y, static_cast<uint8_t>(255 - y), static_cast<uint8_t>(x * 7 / 10),
                     disc ? 250 : 90);
        }
    return f;
}

// A run of the frame loop from the starting matrices, in the scratch
// directory, with a view that records.
class RealRun : public support::ScratchDirTest {
  protected:
    // Renders frames 1..frames of the run in `format`.
    RunResult Run(int frames, OutputFormat format) {
        RunSettings settings;
        settings.frames = FrameSettings{static_cast<int16_t>(frames), 1, static_cast<int16_t>(frames)};
        settings.mode = MorphMode::Morph;
        settings.format = format;
        return RunMorph(StartingMatrixSet(), settings, first, second, view);
    }
    // Renders frames 1..count as TGA files and returns them.
    std::vector<Frame> RenderTga(int count) {
        const RunResult result = Run(count, OutputFormat::Tga);
        EXPECT_EQ(result.frames, count);
        EXPECT_EQ(result.failures, 0);
        std::vector<Frame> frames;
        for (int k = 1; k <= count; ++k) {
            const std::string name = FrameName(k, OutputFormat::Tga);
            const Bytes file = ReadFile(name);
            EXPECT_EQ(file.size(), 18 + kPictureBytes) << name;
            frames.emplace_back(file.begin() + 18, file.end());
        }
        return frames;
    }

    const Frame first = FirstPicture(), second = SecondPicture();
    support::RecordingView view;
};

TEST_F(RealRun, FfmpegDecodesEveryFrameOfMorphFli) {
    REQUIRE_TOOL("ffmpeg", "ffmpeg");
    const std::vector<Frame> rendered = RenderTga(6);
    const RunResult result = Run(6, OutputFormat::Fli);
    ASSERT_EQ(result.failures, 0);
    ASSERT_TRUE(view.failures.empty());

    std::vector<const Frame*> counted;
    for (const Frame& f : rendered) counted.push_back(&f);
    const Remapped r = PaletteFor(counted);
    std::vector<Bytes> pictures = {Indices(r, first)};
    for (const Frame& f : rendered) pictures.push_back(Indices(r, f));
    pictures.push_back(Indices(r, second));
    pictures.push_back(Indices(r, first));  // the ring frame
    ExpectFfmpegReads("MORPH.FLI", r, pictures);
}

// The animated GIF of a run holds the FLI of the same run without its ring
// frame: first picture, rendered frames, second picture.
TEST_F(RealRun, AnimatedGifShowsTheFliOfTheSameRun) {
    REQUIRE_GIF_DECODERS();
    ASSERT_EQ(Run(4, OutputFormat::Fli).failures, 0);
    RunSettings settings;
    settings.frames = FrameSettings{4, 1, 4};
    settings.format = OutputFormat::AnimatedGif;
    settings.gif_delay = 13;
    ASSERT_EQ(RunMorph(StartingMatrixSet(), settings, first, second, view).failures, 0);
    ASSERT_TRUE(view.failures.empty());
    ExpectGifShowsFli(kAnimatedGifName, kFliName, 6, 13);
}

// GIF frames of a run read by ImageMagick and by giflib, each with the
// palette of its own frame.
TEST_F(RealRun, ImageMagickReadsEveryGif) {
    REQUIRE_TOOL("identify", "imagemagick");
    REQUIRE_TOOL("convert", "imagemagick");
    const std::vector<Frame> rendered = RenderTga(3);
    ASSERT_EQ(Run(3, OutputFormat::Gif).failures, 0);
    for (int k = 1; k <= 3; ++k) {
        const Remapped r = PaletteFor({&rendered[k - 1]});
        ExpectImageMagickReads("MORPH00" + std::to_string(k) + ".GIF", r.pal, Indices(r, rendered[k - 1]));
    }
}

TEST_F(RealRun, GiflibReadsEveryGif) {
    REQUIRE_TOOL("gifbuild", "giflib-tools");
    const std::vector<Frame> rendered = RenderTga(3);
    ASSERT_EQ(Run(3, OutputFormat::Gif).failures, 0);
    for (int k = 1; k <= 3; ++k) {
        const Remapped r = PaletteFor({&rendered[k - 1]});
        ExpectGiflibReads("MORPH00" + std::to_string(k) + ".GIF", r.pal, Indices(r, rendered[k - 1]));
    }
}

// An FLI of our own TGA frames: a Warp run whose first temporary frame is
// stored bottom row first, right to left, with an identification field, and
// whose middle frames are noise, so that copy chunks appear beside line
// deltas.
class OwnFrames : public support::ScratchDirTest {};

TEST_F(OwnFrames, FfmpegDecodesCopyChunksAndFlippedPictures) {
    REQUIRE_TOOL("ffmpeg", "ffmpeg");
    const Frame first = FirstPicture();
    std::vector<Frame> frames = {SecondPicture(), NoiseFrame(1, kPicturePixels),
                                 NoiseFrame(2, kPicturePixels), FirstPicture()};
    Histogram hist{};
    for (size_t k = 0; k < frames.size(); ++k) {
        const int layout = k == 0 ? 0x10 : 0x20;  // the first: bottom-up, right to left
        const int id_length = k == 0 ? 11 : 0;
        support::WriteTga(FrameName(static_cast<int>(k) + 1, OutputFormat::Fli), frames[k], layout,
                          id_length);
        AddPixels(hist, frames[k].data(), kPicturePixels);
    }
    RunBlock block(kRunBlockBytes);
    const Result converted =
        ConvertFlic(block, hist, FlicSources{first, nullptr, 1, static_cast<int>(frames.size()), ""}, {});
    ASSERT_TRUE(converted.ok()) << converted.why();

    std::vector<const Frame*> counted;
    for (const Frame& f : frames) counted.push_back(&f);
    const Remapped r = PaletteFor(counted);
    const FliFile own = DecodeFli(ReadFile("MORPH.FLI"));
    ASSERT_TRUE(own.ok) << own.error;
    ASSERT_EQ(own.frame.size(), 7u);
    EXPECT_EQ(own.frame[2].chunk[0].type, kFliCopy);
    EXPECT_EQ(own.frame[3].chunk[0].type, kFliCopy);
    EXPECT_EQ(own.frame[5].chunk[0].type, kFliLineDelta);  // the ring frame: nothing changed

    std::vector<Bytes> pictures = {Indices(r, first)};
    for (const Frame& f : frames) pictures.push_back(Indices(r, f));
    pictures.push_back(Indices(r, first));
    ExpectFfmpegReads("MORPH.FLI", r, pictures);
}

// Frames that change in part, not at all, and in one pixel: the animated
// GIF's rectangles drawn over the frames before show the FLI's pictures.
TEST_F(OwnFrames, AnimatedGifRectanglesShowTheFli) {
    REQUIRE_GIF_DECODERS();
    const Frame first = FirstPicture();
    std::vector<Frame> frames;
    for (int k = 1; k <= 2; ++k) {
        Frame f = first;
        for (int y = 50; y < 80; ++y)
            for (int x = 20 * k; x < 20 * k + 40; ++x) SetPixel(f, x, y, 255, 255, 255);
        frames.push_back(f);
    }
    frames.push_back(frames.back());
    frames.push_back(frames.back());
    SetPixel(frames.back(), 319, 199, 255, 255, 255);
    auto write_frames = [&] {
        Histogram hist{};
        for (size_t k = 0; k < frames.size(); ++k) {
            support::WriteTga(FrameName(static_cast<int>(k) + 1, OutputFormat::Fli), frames[k]);
            AddPixels(hist, frames[k].data(), kPicturePixels);
        }
        return hist;
    };
    const FlicSources sources{first, nullptr, 1, static_cast<int>(frames.size()), ""};
    Histogram hist = write_frames();
    RunBlock block(kRunBlockBytes);
    ASSERT_TRUE(ConvertFlic(block, hist, sources, {}).ok());
    hist = write_frames();
    ASSERT_TRUE(ConvertAnimatedGif(hist, sources, kDefaultGifDelay, {}).ok());

    // The frames are stored as rectangles indeed.
    const AnimatedGifSeen own = DecodeAnimatedGif(ReadFile(kAnimatedGifName));
    ASSERT_TRUE(own.ok) << own.error;
    ASSERT_EQ(own.frames.size(), 5u);
    EXPECT_EQ(own.frames[2].width * own.frames[2].height, 60 * 30);
    EXPECT_TRUE(own.frames[2].transparent) << "the box's unchanged middle is left as before";
    EXPECT_EQ(own.frames[3].width * own.frames[3].height, 1);
    EXPECT_EQ(own.frames[4].left, 319);
    ExpectGifShowsFli(kAnimatedGifName, kFliName, 5, kDefaultGifDelay);
}

// The GIFs at the edges of the encoder: one colour, noise that fills the
// string table again and again, data that fills its last sub-block, and an
// end code at a width limit on a byte boundary.
struct EdgeGif {
    const char* name;
    Frame frame;
};
std::vector<EdgeGif> EdgeGifs() {
    std::vector<EdgeGif> gifs;
    gifs.push_back({"white", SolidFrame(255, 255, 255)});
    gifs.push_back({"noise", NoiseFrame(7, kPicturePixels)});
    const int filled = FindNoise(3, 1000, 1600, FillsLastSubBlock);
    EXPECT_GE(filled, 0);
    gifs.push_back({"last sub-block full", NoiseFrame(3, filled)});
    const int limit = FindNoise(1, 8300, 8360, EndsAtWidthLimitOnByteBoundary);
    EXPECT_GE(limit, 0);
    gifs.push_back({"end code at the width limit", NoiseFrame(1, limit)});
    return gifs;
}

class EdgeFiles : public support::ScratchDirTest {
  protected:
    // Writes each edge GIF and hands its name, palette and indices to `check`.
    template <typename Check>
    void ForEachGif(Check check) {
        for (const EdgeGif& e : EdgeGifs()) {
            const Remapped r = PaletteFor({&e.frame});
            Histogram h{};
            AddPixels(h, e.frame.data(), kPicturePixels);
            const Result written = WriteGif("EDGE.GIF", e.frame.data(), h);
            ASSERT_TRUE(written.ok()) << e.name << ": " << written.why();
            SCOPED_TRACE(e.name);
            check("EDGE.GIF", r.pal, Indices(r, e.frame));
        }
    }
};

TEST_F(EdgeFiles, ImageMagickReadsEdgeGifs) {
    REQUIRE_TOOL("identify", "imagemagick");
    REQUIRE_TOOL("convert", "imagemagick");
    ForEachGif(ExpectImageMagickReads);
}

TEST_F(EdgeFiles, GiflibReadsEdgeGifs) {
    REQUIRE_TOOL("gifbuild", "giflib-tools");
    ForEachGif(ExpectGiflibReads);
}

}  // namespace

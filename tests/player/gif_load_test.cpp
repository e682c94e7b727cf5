// The GIF loader on files that other tools wrote (ImageMagick, Pillow and
// giflib's gifbuild, run as programs), each checked pixel for pixel and
// colour for colour against Pillow's decode of the same file; its failures
// and their boxes; damaged data under the sanitizers. A test whose tool is
// missing is skipped with a message that names it.
#include "player/core/gif_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "boxes.h"
#include "mode13h.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/key_words.h"
#include "player/core/machine.h"
#include "player/core/pc_services.h"
#include "player/core/playback.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "support/files.h"
#include "support/guarded_screen.h"
#include "support/scratch_dir.h"

using namespace player;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Boxes = std::vector<std::vector<std::string>>;

constexpr uint8_t kBack = 0xEE;  // no test picture uses this index

using player_test::boxes;
using player_test::record_box;

int colour_choices = 0;
void count_colour_choice() { ++colour_choices; }

// A heap that runs out at its `fail_at`-th request (counted from 1), and
// from then on; 0 never runs out.
int allocations = 0, fail_at = 0;
void* failing_heap(std::size_t size) {
    ++allocations;
    return fail_at != 0 && allocations >= fail_at ? nullptr : std::malloc(size);
}

int Shell(const std::string& command) { return std::system(command.c_str()); }
bool HaveTool(const std::string& name) { return Shell("command -v " + name + " >/dev/null 2>&1") == 0; }

// Debian's Pillow is the system interpreter's; another python3 earlier on
// the path may not have it.
std::string Python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
bool HavePillow() { return Shell(Python() + " -c 'import PIL' >/dev/null 2>&1") == 0; }

#define REQUIRE(have, what, package)                                        \
    if (!(have))                                                            \
    GTEST_SKIP() << what << " is not installed (Debian package " << package \
                 << "): this check against other tools did not run"

// The pictures the tools are given, and Pillow's decode: "pillow.raw" holds
// the number of colours in the file's table (two bytes, low first), 768
// bytes of its palette padded with zeros, then the indices, top row first.
constexpr const char* kPictures = R"(import sys
def index(x, y, n):
    noise = (x * 7919 + y * 104729) % 97 if y > 100 else 0
    return (x // 3 + (y // 5) * 7 + (x * y) % 11 + noise) % n
def palette(n):
    return [((i * 37) % 256, (i * 91 + 17) % 256, (i * 13 + 200) % 256) for i in range(n)]
what, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if what == 'ppm':
    pal = palette(n)
    px = b''.join(bytes(pal[index(x, y, n)]) for y in range(200) for x in range(320))
    open(out, 'wb').write(b'P6 320 200 255\n' + px)
elif what == 'pillow':
    from PIL import Image
    im = Image.new('P', (320, 200))
    im.putpalette([c for rgb in palette(n) for c in rgb])
    im.putdata([index(x, y, n) for y in range(200) for x in range(320)])
    extra = {'duration': 100} if 'gce' in sys.argv[4:] else {}
    if 'animated' in sys.argv[4:]:
        # Two more frames, looping for ever: the loop and a graphic control
        # come before the first image, as in ZENTX's animated GIFs.
        later = [im.point(lambda i, k=k: (i + k) % n) for k in (1, 2)]
        extra = {'save_all': True, 'append_images': later, 'loop': 0, 'duration': 60}
    im.save(out, optimize=False, interlace='plain' not in sys.argv[4:], **extra)
elif what == 'gifbuild':
    # A 4-colour global table that a local table of n colours replaces,
    # a graphic control extension, an interlaced image.
    keys = '0123456789abcdefghijklmnopqrstuvwxyz'
    lines = ['screen width 320', 'screen height 200', 'screen colors 4', 'screen map']
    lines += ['\trgb %d %d %d is %s' % (i * 60, 255 - i * 60, i * 20, 'wxyz'[i]) for i in range(4)]
    lines += ['end', 'graphics control', '\tdelay 5', 'end']
    lines += ['image', 'image left 0', 'image top 0', 'image interlaced', 'image map']
    lines += ['\trgb %d %d %d is %s' % (*rgb, keys[i]) for i, rgb in enumerate(palette(n))]
    lines += ['end', 'image bits 320 by 200']
    lines += [''.join(keys[index(x, y, n)] for x in range(320)) for y in range(200)]
    open(out, 'w').write('\n'.join(lines) + '\n')
elif what == 'dump':
    from PIL import Image
    im = Image.open(out)
    assert im.mode == 'P' and im.size == (320, 200)
    pal = bytes(im.getpalette())
    open('pillow.raw', 'wb').write(bytes([len(pal) // 3 % 256, len(pal) // 3 // 256]) +
                                   pal + bytes(768 - len(pal)) + im.tobytes())
)";

struct PillowDecode {
    int colours = 0;
    Bytes palette, indices;
};

PillowDecode DecodeWithPillow(const std::string& name) {
    PillowDecode d;
    if (Shell(Python() + " pictures.py dump 0 " + name) != 0) return d;
    const Bytes raw = support::ReadFile("pillow.raw");
    if (raw.size() != 2 + 768 + kScreenBytes) return d;
    d.colours = raw[0] | raw[1] << 8;
    d.palette.assign(raw.begin() + 2, raw.begin() + 2 + 768);
    d.indices.assign(raw.begin() + 2 + 768, raw.end());
    return d;
}

// What a file holds up to its first image, read plainly from the bytes:
// the boxes its extensions should bring, their labels, and the image
// descriptor.
struct FileLayout {
    Boxes boxes;
    std::vector<int> labels;
    int width = 0, height = 0, image_flags = 0, global_flags = 0;
    bool found_image = false;
};

FileLayout Layout(const Bytes& f) {
    FileLayout l;
    if (f.size() < 13) return l;
    l.global_flags = f[10];
    size_t at = 13 + ((f[10] & 0x80) ? 3u << ((f[10] & 7) + 1) : 0u);
    while (at < f.size()) {
        const uint8_t c = f[at++];
        if (c == 0x2C && at + 9 <= f.size()) {
            l.width = f[at + 4] | f[at + 5] << 8;
            l.height = f[at + 6] | f[at + 7] << 8;
            l.image_flags = f[at + 8];
            l.found_image = true;
            return l;
        }
        if (c != 0x21 || at >= f.size()) continue;
        l.labels.push_back(f[at]);
        l.boxes.push_back({"got extension " + std::to_string(f[at])});
        for (++at; at < f.size(); at += 1 + f[at]) {
            l.boxes.push_back({"chunk size " + std::to_string(f[at])});
            if (f[at] == 0) {
                ++at;
                break;
            }
        }
    }
    return l;
}

// The start of a GIF: signature and screen descriptor, then a global
// table of n grey colours (none for n = 0).
Bytes ScreenPart(int n) {
    int code = 0;
    while (n > 0 && (2 << code) < n) ++code;
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00, 0, 0, 0};
    b[10] = static_cast<uint8_t>(n > 0 ? 0x80 | code : 0);
    for (int i = 0; i < n; ++i) b.insert(b.end(), 3, static_cast<uint8_t>(i * 255 / (n - 1)));
    return b;
}

// The image separator and descriptor.
Bytes ImagePart(int width, int height, uint8_t flags = 0) {
    Bytes b = {0x2C, 0, 0, 0, 0};
    for (int v : {width, height}) b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    b.push_back(flags);
    return b;
}

// Codes of the given widths packed least significant bit first into one
// sub-block (at most 255 bytes).
Bytes Codes(const std::vector<std::pair<int, int>>& codes) {
    Bytes data;
    uint32_t bits = 0;
    int count = 0;
    for (const auto& [code, width] : codes) {
        bits |= static_cast<uint32_t>(code) << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<uint8_t>(bits));
    }
    if (count > 0) data.push_back(static_cast<uint8_t>(bits));
    data.insert(data.begin(), static_cast<uint8_t>(data.size()));
    return data;
}

template <typename List>
List Join(std::initializer_list<List> parts) {
    List all;
    for (const List& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Everything before the image data.
Bytes Header(int width, int height, int n) { return Join({ScreenPart(n), ImagePart(width, height)}); }

// The rows of a 200-line interlaced picture in the order its lines come.
std::vector<int> InterlaceOrder() {
    std::vector<int> order;
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int row = start; row < kScreenHeight; row += step) order.push_back(row);
    return order;
}

class GifLoad : public support::ScratchDirTest {
  protected:
    support::GuardedScreen display{kBack};

    void SetUp() override {
        ScratchDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(player_test::StartInMode13h());
        vga_screen.pixels = display.data();
        display.Fill(kBack);
        boxes.clear();
        hooks.set(&PlayerHooks::report_box, record_box);
        colour_choices = 0;
        hooks.set(&PlayerHooks::choose_interface_colours, count_colour_choice);
        allocations = fail_at = 0;
        hooks.set(&PlayerHooks::heap_allocate, failing_heap);
        // Black in the DAC, so that the colours a load leaves there show.
        const Bytes black(kCmapBytes, 0);
        set_palette(0, 256, black.data());
    }
    void TearDown() override {
        EXPECT_TRUE(display.GuardsIntact()) << "something was written outside the screen";
        reset_player_state();
        pc::headless::disable();
        ScratchDirTest::TearDown();
    }
    player_test::TestHooks hooks;
    static int Pixel(int x, int y) { return vga_screen.pixels[y * kScreenWidth + x]; }
    // The colours the DAC shows, all 256.
    static Bytes Dac() {
        Bytes dac;
        for (int i = 0; i < 256; ++i) {
            const auto rgb = pc::get_dac(i);
            dac.insert(dac.end(), rgb.begin(), rgb.end());
        }
        return dac;
    }
    static void WritePictureScript() { std::ofstream("pictures.py") << kPictures; }
    // Pixels that differ from `want`, the first few named.
    static int WrongPixels(const Bytes& want) {
        int wrong = 0;
        for (int i = 0; i < kScreenBytes; ++i)
            if (vga_screen.pixels[i] != want[i] && wrong++ < 3)
                ADD_FAILURE() << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ") is "
                              << int(vga_screen.pixels[i]) << ", not " << int(want[i]);
        return wrong;
    }
};

// ---- Files from other tools ----

// What a file's image descriptor says, as the case means it.
constexpr int kPlain = 0, kInterlaced = 1, kLocalTable = 2;

struct ToolCase {
    const char* what;
    const char* command;  // makes x.gif in the scratch directory
    int colours;          // in the table the image uses
    int layout;
    std::vector<int> extensions;  // labels before the image, in order
};

const ToolCase kToolCases[] = {
    {"ImageMagick, 2 colours", "{py} pictures.py ppm 2 x.ppm && convert x.ppm x.gif", 2, kPlain, {249}},
    {"ImageMagick, 16 colours, interlaced, with a comment",
     "{py} pictures.py ppm 16 x.ppm && convert x.ppm -interlace GIF -set comment 'made for the loader' x.gif",
     16,
     kInterlaced,
     {249, 254}},
    {"ImageMagick, 256 colours", "{py} pictures.py ppm 256 x.ppm && convert x.ppm x.gif", 256, kPlain, {249}},
    {"Pillow, 16 colours, no extension", "{py} pictures.py pillow 16 x.gif plain", 16, kPlain, {}},
    {"Pillow, 64 colours, interlaced, with a graphic control extension",
     "{py} pictures.py pillow 64 x.gif gce",
     64,
     kInterlaced,
     {249}},
    {"Pillow, 256 colours, interlaced", "{py} pictures.py pillow 256 x.gif", 256, kInterlaced, {}},
    // An animated GIF is shown as its first image, after the boxes of the
    // loop and the graphic control before it.
    {"Pillow, an animated GIF of 3 frames, looping",
     "{py} pictures.py pillow 32 x.gif plain animated",
     32,
     kPlain,
     {255, 249}},
    {"gifbuild, a 16-colour local table over a 4-colour global one, interlaced",
     "{py} pictures.py gifbuild 16 x.txt && gifbuild x.txt > x.gif",
     16,
     kInterlaced | kLocalTable,
     {249}},
};

TEST_F(GifLoad, FilesFromOtherToolsMatchPillowsDecode) {
    REQUIRE(HavePillow(), "Pillow", "python3-pil");
    REQUIRE(HaveTool("convert"), "ImageMagick", "imagemagick");
    REQUIRE(HaveTool("gifbuild"), "gifbuild", "giflib-tools");
    WritePictureScript();
    for (const ToolCase& c : kToolCases) {
        SCOPED_TRACE(c.what);
        std::string command = c.command;
        command.replace(command.find("{py}"), 4, Python());
        fs::remove("x.gif");
        ASSERT_EQ(Shell(command), 0) << command;
        const Bytes file = support::ReadFile("x.gif");
        const FileLayout layout = Layout(file);
        const PillowDecode pillow = DecodeWithPillow("x.gif");

        // The file is what the case means to test.
        ASSERT_TRUE(layout.found_image);
        ASSERT_EQ(layout.width, 320);
        ASSERT_EQ(layout.height, 200);
        EXPECT_EQ((layout.image_flags & 0x40) != 0, (c.layout & kInterlaced) != 0);
        EXPECT_EQ((layout.image_flags & 0x80) != 0, (c.layout & kLocalTable) != 0);
        const int table_flags = (c.layout & kLocalTable) ? layout.image_flags : layout.global_flags;
        EXPECT_EQ(1 << ((table_flags & 7) + 1), c.colours);
        EXPECT_EQ(layout.labels, c.extensions);
        ASSERT_EQ(pillow.colours, c.colours) << "Pillow's decode";

        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        boxes.clear();
        colour_choices = 0;
        EXPECT_EQ(gif_load("x.gif", vga_screen), 1);
        EXPECT_EQ(boxes, layout.boxes);
        EXPECT_EQ(WrongPixels(pillow.indices), 0);
        for (int i = 0; i < 3 * c.colours; ++i)
            ASSERT_EQ(vga_cmap[i], pillow.palette[i] >> 2) << "colour " << i / 3;
        EXPECT_EQ(Dac(), Bytes(vga_cmap.begin(), vga_cmap.end()));
        EXPECT_EQ(colour_choices, 1);
        EXPECT_EQ(gif_reader.buffer, nullptr) << "the reader is closed";
    }
}

// A file cut in the middle of its image data keeps the lines decoded
// before the cut, and in an interlaced picture they are the rows of the
// interlace order: 0, 8, ..., 192, then 4, 12, ..., then 2, 6, ..., then
// the odd rows.
TEST_F(GifLoad, ACutInterlacedFileFillsRowsInInterlaceOrder) {
    REQUIRE(HavePillow(), "Pillow", "python3-pil");
    WritePictureScript();
    ASSERT_EQ(Shell(Python() + " pictures.py pillow 16 whole.gif"), 0);
    const PillowDecode pillow = DecodeWithPillow("whole.gif");
    ASSERT_EQ(pillow.colours, 16);
    Bytes file = support::ReadFile("whole.gif");
    ASSERT_NE(Layout(file).image_flags & 0x40, 0);
    file.resize(file.size() * 6 / 10);
    support::WriteFile("cut.gif", file);

    EXPECT_EQ(gif_load("cut.gif", vga_screen), 0);
    EXPECT_EQ(boxes, (Boxes{{"cut.gif", "File truncated!"}, {"Error loading file cut.gif"}}));

    const std::vector<int> order = InterlaceOrder();
    const auto row_is = [&](int row, auto want) {
        for (int x = 0; x < kScreenWidth; ++x)
            if (Pixel(x, row) != want(x)) return false;
        return true;
    };
    size_t decoded = 0;
    while (decoded < order.size() &&
           row_is(order[decoded], [&](int x) { return pillow.indices[order[decoded] * kScreenWidth + x]; }))
        ++decoded;
    EXPECT_GT(decoded, 50u) << "the cut should fall after the first two passes";
    EXPECT_LT(decoded, order.size());
    for (size_t i = decoded; i < order.size(); ++i)
        EXPECT_TRUE(row_is(order[i], [](int) { return kBack; })) << "row " << order[i] << " was drawn";
}

// ---- Lines ----

// Lines placed one after another, line i filled with i: an interlaced
// picture of 200 lines puts them in interlace order, and lines past the
// last pass are dropped.
TEST_F(GifLoad, InterlacedLinesGoToTheirRows) {
    gif_lines = LinePlacement{};
    gif_lines.target = &vga_screen;
    gif_lines.image_height = kScreenHeight;
    gif_lines.interlaced = 1;
    for (int i = 0; i < kScreenHeight + 3; ++i) {
        const Bytes line(kScreenWidth, static_cast<uint8_t>(i < kScreenHeight ? i : 255));
        EXPECT_EQ(gif_put_line(line.data(), kScreenWidth), 0);
    }
    // Row r holds the number of the line that landed there.
    const std::vector<std::pair<int, int>> rows_lines = {{0, 0},  {8, 1},    {192, 24}, {4, 25},  {196, 49},
                                                         {2, 50}, {198, 99}, {1, 100},  {3, 101}, {199, 199}};
    for (const auto& [row, line] : rows_lines) EXPECT_EQ(Pixel(0, row), line) << "row " << row;
    const std::vector<int> order = InterlaceOrder();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < kScreenHeight; ++i)
        EXPECT_EQ(std::count(vga_screen.pixels + order[i] * kScreenWidth,
                             vga_screen.pixels + (order[i] + 1) * kScreenWidth, i),
                  kScreenWidth)
            << "row " << order[i];
    EXPECT_EQ(gif_lines.lines_done, kScreenHeight + 3);
}

// A picture taller than the target is centred on it by rows, a line
// longer than a row by columns; a short line fills the row's start.
TEST_F(GifLoad, LinesAreCentredAndCutToTheTarget) {
    gif_lines = LinePlacement{};
    gif_lines.target = &vga_screen;
    gif_lines.image_height = 210;  // rows 0 to 4 and 205 to 209 fall outside
    Bytes line(330);
    for (int i = 0; i < 330; ++i) line[i] = static_cast<uint8_t>(i % 200);
    for (int i = 0; i < 5; ++i) gif_put_line(line.data(), 330);
    EXPECT_EQ(std::count(vga_screen.pixels, vga_screen.pixels + kScreenBytes, kBack), kScreenBytes);
    gif_put_line(line.data(), 330);  // row 5 of the image: the target's row 0
    EXPECT_EQ(Pixel(0, 0), 5);       // 10 pixels too many: 5 lost on the left
    EXPECT_EQ(Pixel(319, 0), 324 % 200);
    gif_put_line(line.data() + 100, 3);  // a short line
    EXPECT_EQ(Pixel(0, 1), 100);
    EXPECT_EQ(Pixel(2, 1), 102);
    EXPECT_EQ(Pixel(3, 1), kBack);
    for (int i = 7; i < 210; ++i) gif_put_line(line.data(), 330);
    EXPECT_EQ(Pixel(0, 199), 5);
}

// ---- Blends ----

TEST(GifBlend, TwoColoursGive127Blends) {
    Bytes cmap(kCmapBytes, 7);
    const Bytes ends = {0, 10, 63, 63, 20, 0};
    std::copy(ends.begin(), ends.end(), cmap.begin());
    blend_palette(cmap.data(), 2);
    // Colour 2 + k - 1 is blend k of 128: (k * C1 + (128 - k) * C0 + 64) / 128.
    const std::vector<std::pair<int, Bytes>> want = {
        {2, {0, 10, 63}},    // k = 1: green (20 + 1270 + 64) / 128, blue (8001 + 64) / 128
        {33, {16, 13, 47}},  // k = 32: red 2080 / 128, green 1664 / 128, blue 6112 / 128
        {65, {32, 15, 32}},  // k = 64: halfway, green 1984 / 128 = 15.5 rounded down
        {128, {63, 20, 0}},  // k = 127: green (2540 + 10 + 64) / 128
        {129, {7, 7, 7}},    // past the last blend: as it was
        {255, {7, 7, 7}},
    };
    for (const auto& [colour, rgb] : want)
        EXPECT_EQ(Bytes(cmap.begin() + colour * 3, cmap.begin() + colour * 3 + 3), rgb)
            << "colour " << colour;
    EXPECT_EQ(Bytes(cmap.begin(), cmap.begin() + 6), ends);
}

TEST(GifBlend, SixteenColoursGiveOneMidColourForEachOfTheir120Pairs) {
    Bytes cmap(kCmapBytes, 7);
    for (int i = 0; i < 16; ++i) {
        cmap[i * 3] = static_cast<uint8_t>(4 * i);
        cmap[i * 3 + 1] = static_cast<uint8_t>(63 - 4 * i);
        cmap[i * 3 + 2] = static_cast<uint8_t>(i);
    }
    const Bytes used(cmap.begin(), cmap.begin() + 48);
    blend_palette(cmap.data(), 16);
    // Pairs (0, 1), (0, 2), ..., (0, 15), (1, 2), ..., (14, 15) from colour 16 on.
    const std::vector<std::pair<int, Bytes>> want = {
        {16, {2, 61, 1}},    // 0 and 1: (0 + 4 + 1) / 2, (63 + 59 + 1) / 2, (0 + 1 + 1) / 2
        {30, {30, 33, 8}},   // 0 and 15
        {31, {6, 57, 2}},    // 1 and 2
        {135, {58, 5, 15}},  // 14 and 15
        {136, {7, 7, 7}},    // past the last blend: as it was
    };
    for (const auto& [colour, rgb] : want)
        EXPECT_EQ(Bytes(cmap.begin() + colour * 3, cmap.begin() + colour * 3 + 3), rgb)
            << "colour " << colour;
    EXPECT_EQ(Bytes(cmap.begin(), cmap.begin() + 48), used);
}

TEST(GifBlend, MoreThanSixteenColoursChangeNothing) {
    for (int n : {32, 64, 256}) {
        Bytes cmap(kCmapBytes);
        for (int i = 0; i < kCmapBytes; ++i) cmap[i] = static_cast<uint8_t>(i * 7 % 64);
        const Bytes before = cmap;
        blend_palette(cmap.data(), n);
        EXPECT_EQ(cmap, before) << n << " colours";
    }
}

// ---- Failures ----

struct FailureCase {
    const char* what;
    Bytes file;          // written as the file to load; none when empty
    int fail_at;         // the heap request that fails, 0 for none
    Boxes want;          // NAME stands for the file's name
    int colour_choices;  // a failure after the colours went in chooses twice
};

// A complete small image: code size 2, clear, pixels 1 and 2, end.
const Bytes kTinyData = Join({{2}, Codes({{4, 3}, {1, 3}, {2, 3}, {5, 3}}), {0, ';'}});
const Bytes kTinyPicture = Join({Header(320, 200, 4), kTinyData});

Bytes Cut(Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
}

const Boxes kTruncated = {{"NAME", "File truncated!"}, {"Error loading file NAME"}};
const Boxes kNoTables = {{"Out of memory!"}, {"Error loading file NAME"}};

const FailureCase kFailureCases[] = {
    {"missing file", {}, 0, {}, 0},
    {"no memory for the reader", kTinyPicture, 1, {}, 0},
    {"a 640 x 480 picture", Join({Header(640, 480, 4), kTinyData}), 0, {{"Error loading file NAME"}}, 1},
    {"';' right after the screen descriptor", Join({ScreenPart(0), {';'}}), 0, kTruncated, 1},
    {"end of the file before any image", ScreenPart(16), 0, kTruncated, 1},
    {"short screen descriptor", Cut(ScreenPart(0), 5), 0, kTruncated, 1},
    {"short colour table", Cut(ScreenPart(16), 1), 0, kTruncated, 1},
    {"end of the file inside an extension", Join({ScreenPart(4), {0x21, 0xF9, 4, 0, 0}}), 0,
     Join({{{"got extension 249"}, {"chunk size 4"}}, kTruncated}), 1},
    {"short image descriptor", Cut(Header(320, 200, 4), 3), 0, kTruncated, 1},
    {"short local colour table", Join({ScreenPart(4), ImagePart(320, 200, 0x81), Bytes(5, 9)}), 0, kTruncated,
     1},
    {"bad initial code size", Join({Header(320, 200, 4), {12}, Codes({{4, 3}, {5, 3}}), {0}}), 0, kTruncated,
     2},
    {"no initial code size", Header(320, 200, 4), 0, kTruncated, 2},
    {"cut in a data sub-block", Join({Header(320, 200, 4), {2, 10, 0x0C, 0x05}}), 0, kTruncated, 2},
    {"data ending without a sub-block of size 0 or the end code",
     Join({Header(320, 200, 4), {2}, Codes({{4, 3}, {1, 3}})}), 0, kTruncated, 2},
    {"no memory for the line buffer", kTinyPicture, 2, kNoTables, 2},
    {"no memory for the stack", kTinyPicture, 3, kNoTables, 2},
    {"no memory for the suffixes", kTinyPicture, 4, kNoTables, 2},
    {"no memory for the prefixes", kTinyPicture, 5, kNoTables, 2},
};

TEST_F(GifLoad, FailuresAreReportedInOrder) {
    const Bytes black(kCmapBytes, 0);
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.what);
        const std::string name = "f.gif";
        fs::remove(name);
        if (!c.file.empty()) support::WriteFile(name, c.file);
        Boxes want = c.want;
        for (auto& box : want)
            for (std::string& line : box)
                if (const size_t at = line.find("NAME"); at != std::string::npos) line.replace(at, 4, name);
        boxes.clear();
        colour_choices = 0;
        allocations = 0;
        fail_at = c.fail_at;
        set_palette(0, 256, black.data());
        vga_cmap = startup_palette();

        EXPECT_EQ(gif_load(name.c_str(), vga_screen), 0);
        fail_at = 0;
        EXPECT_EQ(boxes, want);
        EXPECT_EQ(colour_choices, c.colour_choices);
        EXPECT_EQ(gif_reader.buffer, nullptr) << "the reader is closed";
        EXPECT_EQ(gif_reader.handle, 0);
        // The colours the display shows are those vga_cmap holds, or
        // untouched when the file could not even be read.
        EXPECT_EQ(Dac(), c.want.empty() ? black : Bytes(vga_cmap.begin(), vga_cmap.end()));
    }
}

// A name too long for a box line keeps its end, where the file's own name
// is; the line stays within what a box shows.
TEST_F(GifLoad, ALongNameKeepsItsEnd) {
    const std::string dir = "a_directory_with_a_rather_long_name";
    fs::create_directory(dir);
    const std::string name = dir + "/and_a_long_file_name.gif";
    support::WriteFile(name, Join({Header(640, 480, 4), kTinyData}));
    EXPECT_EQ(gif_load(name.c_str(), vga_screen), 0);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0].size(), 1u);
    EXPECT_EQ(boxes[0][0], "Error loading file ...ame/and_a_long_file_name.gif");
    EXPECT_LE(boxes[0][0].size(), 50u);
}

// ---- The image data's edges ----

struct DataCase {
    const char* what;
    Bytes data;                             // after the image descriptor
    std::vector<std::pair<int, int>> want;  // the pixels from the top left, as runs of (index, count)
};

// Code size 2 throughout: clear 4, end 5, first free entry 6.
const DataCase kDataCases[] = {
    // Encoders that leave the end code out end the data with the sub-block
    // of size 0 all the same: what was decoded is kept, the part line
    // included, and nothing after it is read.
    {"a sub-block of size 0 before the end code",
     Join({{2}, Codes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}}), {0, 0xFF, 0xFF}}),
     {{1, 1}, {2, 1}, {3, 1}, {1, 1}}},
    // After the clear 7 is taken as 0; 7 not yet entered is the previous
    // string and its first character (entry 7 = "1 1"); 13, far beyond,
    // the same: "1 1" and its first character.
    {"codes at and above the next free entry",
     Join({{2}, Codes({{4, 3}, {7, 3}, {1, 3}, {7, 3}, {13, 4}, {5, 4}}), {0}}),
     {{0, 1}, {1, 6}}},
    // The bad code 7 is kept as the previous code and so becomes the
    // prefix of entry 7 itself: the string of 7 never ends. It is cut
    // where the stack ends, 4096 pixels, its last entry pushed first.
    {"a prefix chain that loops",
     Join({{2}, Codes({{4, 3}, {0, 3}, {7, 3}, {6, 3}, {7, 4}, {5, 4}}), {0}}),
     {{0, 5}, {7, 1}, {0, 4095}}},
};

TEST_F(GifLoad, ImageDataEdges) {
    for (const DataCase& c : kDataCases) {
        SCOPED_TRACE(c.what);
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        boxes.clear();
        support::WriteFile("e.gif", Join({Header(320, 200, 4), c.data}));
        EXPECT_EQ(gif_load("e.gif", vga_screen), 1);
        EXPECT_TRUE(boxes.empty());
        Bytes want;
        for (const auto& [index, count] : c.want) want.insert(want.end(), count, static_cast<uint8_t>(index));
        want.resize(kScreenBytes, kBack);
        EXPECT_EQ(WrongPixels(want), 0);
    }
}

// Random bytes after a sound header: the load ends, with 1 or with the
// truncation boxes, and the sanitizers see nothing read or written outside
// a buffer.
TEST_F(GifLoad, DamagedImageDataNeverReachesOutsideABuffer) {
    std::mt19937 random(20261212);
    for (int run = 0; run < 60; ++run) {
        Bytes file = Header(320, 200, run % 2 ? 256 : 4);
        file.push_back(static_cast<uint8_t>(2 + run % 8));  // a sound code size
        const int blocks = 1 + static_cast<int>(random() % 400);
        for (int b = 0; b < blocks; ++b) {
            const int size = 1 + static_cast<int>(random() % 255);
            file.push_back(static_cast<uint8_t>(size));
            for (int i = 0; i < size; ++i) file.push_back(static_cast<uint8_t>(random()));
        }
        if (run % 3 == 0) file.insert(file.end(), {0, ';'});
        support::WriteFile("d.gif", file);
        boxes.clear();
        const int loaded = gif_load("d.gif", vga_screen);
        if (loaded == 0)
            EXPECT_EQ(boxes, (Boxes{{"d.gif", "File truncated!"}, {"Error loading file d.gif"}}))
                << "run " << run;
        else
            EXPECT_TRUE(boxes.empty()) << "run " << run;
    }
}

// ---- Data that goes on after the picture ----

// Image data of code size 8 that never stops growing: after a clear, pixel
// 1 and then each time the entry about to be made, so that every string is
// one pixel longer than the one before (the 200 lines are full after some
// 360 codes); once the table is full, its last and longest entry (3839
// pixels) over and over, `repeats` times, at 12 bits a code. Then the end
// code unless `ended` is false, and the sub-blocks, with their terminator
// unless the data is cut.
Bytes ExpandingData(int repeats, bool ended) {
    constexpr int kClear = 256, kEnd = 257, kFirstFree = 258;
    Bytes packed;
    uint32_t bits = 0;
    int count = 0, width = 9, limit = 512, next_free = kFirstFree;
    const auto put = [&](int code) {
        bits |= static_cast<uint32_t>(code) << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8) packed.push_back(static_cast<uint8_t>(bits));
    };
    // Each code after the first makes an entry while there is room, and the
    // width grows as the decoder's does.
    const auto entered = [&] {
        if (next_free < 4096) ++next_free;
        if (next_free >= limit && width < 12) {
            limit <<= 1;
            ++width;
        }
    };
    put(kClear);
    put(1);
    while (next_free < 4096) {
        put(next_free);
        entered();
    }
    for (int i = 0; i < repeats; ++i) put(4095);
    if (ended) put(kEnd);
    if (count > 0) packed.push_back(static_cast<uint8_t>(bits));
    Bytes data = {8};
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        data.push_back(static_cast<uint8_t>(n));
        data.insert(data.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                    packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    if (ended) data.insert(data.end(), {0, ';'});
    return data;
}

// About 3 MB of data after the 200 lines: expanded, it would be billions
// of pixels.
constexpr int kRepeats = 2'000'000;

int polls = 0, stop_at_poll = 0;
int counting_poll() {
    ++polls;
    return stop_at_poll != 0 && polls >= stop_at_poll ? 0 : 1;
}

// A picture whose data keeps expanding after its last line: the lines are
// decoded once each, the rest of the data is read to its end code without
// being expanded, and a file cut in that rest is still reported as
// truncated. The input is looked at while it is read.
TEST_F(GifLoad, DataAfterTheLastLineIsReadNotExpanded) {
    struct Case {
        const char* what;
        bool ended;
        int result;
        Boxes boxes;
    };
    const Case cases[] = {
        {"ended by the end code", true, 1, {}},
        {"cut before its end", false, 0, {{"x.gif", "File truncated!"}, {"Error loading file x.gif"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = Join({Header(320, 200, 256), ExpandingData(kRepeats, c.ended)});
        ASSERT_GT(file.size(), 3'000'000u);
        support::WriteFile("x.gif", file);
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        boxes.clear();
        polls = stop_at_poll = 0;
        gif_poll = counting_poll;
        EXPECT_EQ(gif_load("x.gif", vga_screen), c.result);
        gif_poll = nullptr;
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(gif_lines.lines_done, kScreenHeight) << "lines decoded";
        EXPECT_EQ(std::count(vga_screen.pixels, vga_screen.pixels + kScreenBytes, 1), kScreenBytes);
        // One look at the input for every 1024 sub-blocks read: the whole
        // file was read, and looked at as it went.
        EXPECT_EQ(polls, static_cast<int>(file.size() / (1024 * 256)));
        EXPECT_EQ(gif_reader.buffer, nullptr) << "the reader is closed";
    }
}

// A load told to stop gives control back at once: no report, no record of
// a failure, the reader closed.
TEST_F(GifLoad, ALoadStopsWhenItsPollSaysSo) {
    support::WriteFile("x.gif", Join({Header(320, 200, 256), ExpandingData(kRepeats, true)}));
    polls = 0;
    stop_at_poll = 1;
    gif_problem = {};
    gif_poll = counting_poll;
    EXPECT_EQ(gif_load("x.gif", vga_screen), 0);
    gif_poll = nullptr;
    EXPECT_EQ(polls, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(gif_problem.fault, GifFault::None);
    EXPECT_EQ(gif_reader.buffer, nullptr);
    EXPECT_EQ(gif_reader.handle, 0);
}

// A close of the window in the middle of a load ends the program from
// there, the reader closed on the way out.
TEST_F(GifLoad, AWindowCloseEndsALongLoad) {
    support::WriteFile("x.gif", Join({Header(320, 200, 256), ExpandingData(kRepeats, true)}));
    pc::headless::close_window();
    EXPECT_THROW((void)gif_load("x.gif", vga_screen), PlayerExit);
    EXPECT_EQ(gif_reader.buffer, nullptr);
    EXPECT_EQ(gif_reader.handle, 0);
}

// In a picture's show the keys act during its load as in its pause: Escape
// ends the load and the show, the five seconds are not waited, and a
// script running it ends too. The file is cut far after its picture: read
// to that cut it would bring the truncation boxes.
TEST_F(GifLoad, EscapeDuringTheLoadEndsThePicturesShow) {
    support::WriteFile("x.gif", Join({Header(320, 200, 256), ExpandingData(kRepeats, false)}));
    pc::headless::key(pc::kKeyEscape);
    script_abort = 0;
    const int64_t start = pc::calendar_seconds();
    EXPECT_EQ(play_file("x.gif", 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(pc::headless::pending(), 0u);
    EXPECT_EQ(script_abort, 1);
    EXPECT_LT(pc::calendar_seconds() - start, 5) << "the pause was waited";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(gif_poll, nullptr);
    EXPECT_EQ(player_hooks().report_box, record_box);
    script_abort = 0;
}

}  // namespace

// Colour histogram, popularity palette and remap table.
#include "encode/histogram.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>

#include "encode/encode.h"
#include "support.h"

using namespace base;
using namespace encode;
using namespace enc_test;

namespace {

// Palette entry i is three bytes in red, green, blue order, so entry 255 ends at byte 767.
std::array<int, 3> Entry(const Palette& pal, int i) { return {pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]}; }

// CellOf takes blue, green, red. A solid 200,100,50 frame puts all 64000 pixels in one cell, and
// PICKPAL gives that cell's colour with each channel's low four bits cleared: 0xC8, 0x64, 0x32
// become 192, 96, 48.
TEST(Palette, OneColourFrame) {
    const Frame f = SolidFrame(200, 100, 50);
    Histogram h{};
    AddPixels(h, f.data(), kPicturePixels);
    EXPECT_EQ(h[CellOf(50, 100, 200)], 64000u);

    Palette pal;
    PICKPAL(h, pal);
    EXPECT_EQ(Entry(pal, 0), (std::array<int, 3>{192, 96, 48}));
    // Entries that no counted cell fills are set to 240, 240, 240.
    for (int i = 1; i < 256; ++i) EXPECT_EQ(Entry(pal, i), (std::array<int, 3>{240, 240, 240})) << i;
    EXPECT_EQ(std::count(h.begin(), h.end(), 0u), kHistCells) << "the chosen cells are consumed";

    // The case distances are sums of channel differences between the cell's cleared colour and an
    // entry. For 0,0,0 that is 192+96+48=336 from entry 0 against 3×240=720 from the filler.
    RemapTable table;
    MAKEREMAP(pal, table);
    struct Case {
        int r, g, b, index;
    } cases[] = {
        {200, 100, 50, 0},     // its own cell
        {208, 112, 48, 0},     // near: 32 from entry 0
        {0, 0, 0, 0},          // 336 from entry 0, 720 from the rest
        {176, 240, 240, 255},  // far: 64 from (240, 240, 240)
        {192, 96, 240, 255},   // 192 from both: the highest index wins
        {255, 255, 255, 255},  // white lies in cell 4095, (240, 240, 240)
    };
    // Cases are written as r, g, b but CellOf wants b, g, r, hence the swap.
    for (const Case& c : cases) {
        const int cell =
            CellOf(static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.r));
        EXPECT_EQ(table[cell], c.index) << c.r << "," << c.g << "," << c.b;
    }
    // White clears to 240 in every channel, the same colour as the filler entries.
    EXPECT_EQ(CellOf(255, 255, 255), 4095);
}

// Ties in count are ordered by each colour's 4-bit blue, highest first, then green, then red. For
// example 0x20 blue outranks the 0x10 blues, and green 15 outranks green 3.
TEST(Palette, EqualCountsOrderedByBlueThenGreenThenRed) {
    struct Colour {
        uint8_t r, g, b;
        int count;
        int index;  // expected palette entry
    } colours[] = {
        {0x50, 0x30, 0x10, 3, 3},  // B4 1, G4 3, R4 5
        {0x10, 0x00, 0x20, 3, 1},  // B4 2: the highest blue first
        {0x00, 0x30, 0x10, 3, 4},  // B4 1, G4 3, R4 0: last
        {0x80, 0x80, 0x80, 5, 0},  // the most popular
        {0xF0, 0xF0, 0x10, 3, 2},  // B4 1, G4 15
    };
    Histogram h{};
    for (const Colour& c : colours) {
        // Pixels are stored blue first, so each colour is added as b, g, r.
        const uint8_t px[3] = {c.b, c.g, c.r};
        for (int i = 0; i < c.count; ++i) AddPixels(h, px, 1);
    }
    Palette pal;
    PICKPAL(h, pal);
    for (const Colour& c : colours)
        EXPECT_EQ(Entry(pal, c.index), (std::array<int, 3>{c.r & 0xF0, c.g & 0xF0, c.b & 0xF0})) << c.index;
    for (int i = 5; i < 256; ++i) EXPECT_EQ(Entry(pal, i), (std::array<int, 3>{240, 240, 240})) << i;

    RemapTable table;
    MAKEREMAP(pal, table);
    for (const Colour& c : colours) EXPECT_EQ(table[CellOf(c.b, c.g, c.r)], c.index);
}

// 255 whole frames give one cell 255×64000 = 16320000 counts, well past 16 bits. The single other
// pixel, blue 0xF0, must still rank second.
TEST(Palette, A255FrameRunDoesNotOverflowACell) {
    const Frame f = SolidFrame(10, 20, 30);
    Histogram h{};
    for (int i = 0; i < 255; ++i) AddPixels(h, f.data(), kPicturePixels);
    const uint8_t other[3] = {0xF0, 0, 0};
    AddPixels(h, other, 1);
    EXPECT_EQ(h[CellOf(30, 20, 10)], 16320000u);
    Palette pal;
    PICKPAL(h, pal);
    EXPECT_EQ(Entry(pal, 0), (std::array<int, 3>{0, 16, 16}));
    EXPECT_EQ(Entry(pal, 1), (std::array<int, 3>{0, 0, 240}));
}

TEST(Palette, RemapPixelsUsesTheCellOfEachPixel) {
    RemapTable table;
    // Table values change from cell to cell, so each output shows which cell a pixel fell in.
    for (int k = 0; k < kHistCells; ++k) table[k] = static_cast<uint8_t>(k * 7 + (k >> 8));
    const uint8_t bgr[] = {0x12, 0x34, 0x56, 0xFF, 0x00, 0x80, 0x0F, 0x0F, 0x0F};
    uint8_t out[3];
    // The cell packs the top nibbles as red, green, blue. Bytes 0x12, 0x34, 0x56 (b, g, r) give
    // 0x531, and 0x0F in every channel drops to cell 0.
    RemapPixels(table, bgr, 3, out);
    EXPECT_EQ(out[0], table[0x531]);
    EXPECT_EQ(out[1], table[0x80F]);
    EXPECT_EQ(out[2], table[0x000]);
}

// ADDHIST counts the finished frame it is given, every row of it, and
// CLEARHIST starts the counts again.
TEST(Palette, AddhistCountsTheFrameGiven) {
    Frame f = SolidFrame(255, 255, 255);
    // The picture is 320 wide, so the white cell holds 64000−320 = 63680 per frame. Both counts
    // double because the frame is added twice.
    for (int x = 0; x < kPictureWidth; ++x) SetPixel(f, x, 199, 0x12, 0x34, 0x56);  // the bottom row too
    const Frame other = SolidFrame(1, 2, 3);                                        // not given: not counted
    Histogram hist{};
    // The planted count and the other frame's pixels must both be wiped by CLEARHIST.
    hist[7] = 99;
    AddPixels(hist, other.data(), kPicturePixels);
    CLEARHIST(hist);
    EXPECT_EQ(std::count(hist.begin(), hist.end(), 0u), kHistCells);
    ADDHIST(hist, f);
    ADDHIST(hist, f);
    EXPECT_EQ(hist[4095], 2u * 63680);
    EXPECT_EQ(hist[CellOf(0x56, 0x34, 0x12)], 2u * 320);
    EXPECT_EQ(hist[CellOf(3, 2, 1)], 0u);
    EXPECT_EQ(hist[7], 0u);
}

// Anything but a whole picture adds nothing.
TEST(Palette, AddhistIgnoresWhatIsNotAPicture) {
    const Frame whole = SolidFrame(10, 20, 30);
    // A frame 3 bytes short or 3 long is one pixel off a whole picture. An empty frame is also
    // tried.
    const Frame pieces[] = {Frame{}, Frame(whole.begin(), whole.end() - 3), Frame(kPictureBytes + 3, 0)};
    for (const Frame& piece : pieces) {
        Histogram hist{};
        ADDHIST(hist, piece);
        EXPECT_EQ(std::count(hist.begin(), hist.end(), 0u), kHistCells) << piece.size() << " bytes";
    }
}

// ---- The sorted searches against the plain passes they replace ----

// Histograms of `cells` counted cells at random places, counts 1..`most`:
// few cells leave the palette to (240, 240, 240), small counts make ties.
TEST(PaletteSearch, PickpalAndMakeremapAsThePlainPasses) {
    struct Case {
        int cells;
        uint32_t most;
    } cases[] = {{0, 1},      {1, 5},    {37, 2},       {255, 3},     {256, 1},  {257, 2},
                 {300, 1},    {1000, 4}, {1000, 60000}, {4000, 2},    {4096, 1}, {4096, 16320000},
                 {2500, 100}, {4096, 7}, {600, 1000},   {128, 100000}};
    std::mt19937 random(21);
    for (const Case& c : cases) {
        for (int round = 0; round < 8; ++round) {
            Histogram hist{};
            std::vector<int> cells(kHistCells);
            std::iota(cells.begin(), cells.end(), 0);
            std::shuffle(cells.begin(), cells.end(), random);
            // Shuffling the cell numbers places each count in a distinct cell.
            for (int i = 0; i < c.cells; ++i) hist[cells[i]] = 1 + static_cast<uint32_t>(random() % c.most);
            Histogram plain_hist = hist;
            Palette fast, plain;
            PICKPAL(hist, fast);
            PlainPICKPAL(plain_hist, plain);
            ASSERT_EQ(fast, plain) << c.cells << " cells up to " << c.most << ", round " << round;
            ASSERT_EQ(hist, plain_hist) << "the consumed cells, " << c.cells << " cells";
            RemapTable fast_table, plain_table;
            MAKEREMAP(fast, fast_table);
            PlainMAKEREMAP(plain, plain_table);
            ASSERT_EQ(fast_table, plain_table) << c.cells << " cells up to " << c.most << ", round " << round;
        }
    }
}

// Palettes that no histogram gives: any 8-bit values, few distinct values
// (many equal distances), repeated entries, and one colour everywhere.
TEST(PaletteSearch, MakeremapOfAnyPaletteAsThePlainPass) {
    // Each maker gives the byte for palette position i, so i%3 picks the channel. Adding round×3
    // shifts whole entries, which keeps the "one" maker's green in place every round.
    std::mt19937 random(3);
    auto any = [&](int) { return static_cast<uint8_t>(random()); };
    auto coarse = [&](int) { return static_cast<uint8_t>((random() % 4) * 80); };
    auto odd = [&](int) { return static_cast<uint8_t>(8 + (random() % 15) * 16); };
    // Each entry is gray, with seven shades repeating every seven entries.
    auto repeated = [&](int i) { return static_cast<uint8_t>((i / 3) % 7 * 37); };
    // Every entry is pure green, 0, 255, 0, so every cell is tied across all 256 entries.
    auto one = [&](int i) { return static_cast<uint8_t>(i % 3 == 1 ? 255 : 0); };
    const std::function<uint8_t(int)> makers[] = {any, coarse, odd, repeated, one};
    for (size_t m = 0; m < std::size(makers); ++m) {
        for (int round = 0; round < 20; ++round) {
            Palette pal;
            for (int i = 0; i < 768; ++i) pal[i] = makers[m](i + round * 3);
            RemapTable fast, plain;
            MAKEREMAP(pal, fast);
            PlainMAKEREMAP(pal, plain);
            ASSERT_EQ(fast, plain) << "palette kind " << m << ", round " << round;
        }
    }
}

}  // namespace

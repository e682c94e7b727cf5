// The player's screens and raster primitives against hand-worked pixels, the
// colour registers seen in the layer's DAC, and the clock and retrace waits
// on the headless back end's virtual clock.
#include "player/core/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "player/core/pc_services.h"
#include "player/core/player_state.h"
#include "support/guarded_screen.h"

using namespace player;

namespace {

namespace hl = pc::headless;

// Fills every fresh guarded screen. Each colour the tests draw (7, 9, 4, 3) differs from it, so
// any pixel that changed can be seen.
constexpr uint8_t kBackground = 0xEE;

// A half-open rectangle: x runs from x to x + w - 1, so {2, 3, 3, 2} covers columns 2 to 4 and
// rows 3 and 4.
struct Rect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Every pixel inside one of `set` has `colour`, every other one the background.
void expect_only(const support::GuardedScreen& s, const std::vector<Rect>& set, int colour,
                 const std::string& what) {
    // Every wrong pixel is counted, but only the first three are reported, which keeps a broken
    // primitive from flooding the output.
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool in =
                std::any_of(set.begin(), set.end(), [&](const Rect& r) { return r.contains(x, y); });
            const int want = in ? colour : kBackground;
            if (s.at(x, y) != want && wrong++ < 3)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(s.at(x, y))
                              << ", not " << want;
        }
    EXPECT_EQ(wrong, 0) << what;
    // The guards catch any write just outside the buffer, which a pixel check inside it cannot
    // see.
    EXPECT_TRUE(s.GuardsIntact()) << what;
}

// Components are 0 to 63. The grey ramp rises by 4 from 4 at colour 16, with 31 at 63. The cube at
// colours 32 to 247 has levels 3 + 12k, with blue stepping each entry, green every 6 and red every
// 36. Colour 83 is 32 + 1*36 + 2*6 + 3, which gives 15, 27, 39.
TEST(StartupPalette, FixedColoursGreyRampCubeAndLastEight) {
    struct Case {
        int index, r, g, b;
    };
    const Case cases[] = {
        {0, 0, 0, 0},      {1, 0, 0, 32},   {4, 63, 0, 32},   {12, 63, 63, 63}, {13, 42, 42, 42},
        {15, 0, 0, 0},     {16, 4, 4, 4},   {23, 32, 32, 32}, {30, 60, 60, 60}, {31, 63, 63, 63},
        {32, 3, 3, 3},     {33, 3, 3, 15},  {38, 3, 15, 3},   {68, 15, 3, 3},   {83, 15, 27, 39},
        {247, 63, 63, 63}, {248, 0, 0, 32}, {251, 32, 0, 63}, {253, 0, 0, 0},   {255, 63, 0, 0},
    };
    const Cmap c = startup_palette();
    for (const Case& k : cases) {
        EXPECT_EQ(c[k.index * 3], k.r) << "colour " << k.index;
        EXPECT_EQ(c[k.index * 3 + 1], k.g) << "colour " << k.index;
        EXPECT_EQ(c[k.index * 3 + 2], k.b) << "colour " << k.index;
    }
    // The DAC takes six bits a component, so no entry may pass 63.
    EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](uint8_t v) { return v <= 63; }));
}

// fill_rect, hline, vline and plot draw nothing at all when any part would fall off the screen.
// xor_rect instead clips to the screen. Since it XORs with 7 ^ kBackground, background pixels
// become 7.
TEST(Primitives, DrawExactlyTheirPixelsAndNothingForARectangleOffTheScreen) {
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> draw;
        std::vector<Rect> set;
    };
    const Case cases[] = {
        {"fill_rect", [](uint8_t* b) { fill_rect(b, 2, 3, 3, 2, 7); }, {{2, 3, 3, 2}}},
        {"fill_rect whole screen", [](uint8_t* b) { fill_rect(b, 0, 0, 320, 200, 7); }, {{0, 0, 320, 200}}},
        {"hline", [](uint8_t* b) { hline(b, 10, 5, 4, 7); }, {{10, 5, 4, 1}}},
        {"hline to the last column", [](uint8_t* b) { hline(b, 316, 199, 4, 7); }, {{316, 199, 4, 1}}},
        {"vline", [](uint8_t* b) { vline(b, 7, 190, 10, 7); }, {{7, 190, 1, 10}}},
        {"plot", [](uint8_t* b) { plot(b, 319, 199, 7); }, {{319, 199, 1, 1}}},
        {"plot right of the screen", [](uint8_t* b) { plot(b, 320, 10, 7); }, {}},
        {"plot left of the screen", [](uint8_t* b) { plot(b, -1, 10, 7); }, {}},
        {"plot below the screen", [](uint8_t* b) { plot(b, 5, 200, 7); }, {}},
        {"fill_rect past the left edge", [](uint8_t* b) { fill_rect(b, -1, 0, 5, 5, 7); }, {}},
        {"fill_rect past the right edge", [](uint8_t* b) { fill_rect(b, 316, 0, 5, 5, 7); }, {}},
        {"fill_rect past the bottom", [](uint8_t* b) { fill_rect(b, 0, 196, 5, 5, 7); }, {}},
        {"fill_rect above the top", [](uint8_t* b) { fill_rect(b, 0, -3, 5, 5, 7); }, {}},
        {"fill_rect far off", [](uint8_t* b) { fill_rect(b, 30000, 30000, 5, 5, 7); }, {}},
        {"fill_rect of huge size", [](uint8_t* b) { fill_rect(b, 0, 0, INT_MAX, INT_MAX, 7); }, {}},
        {"fill_rect of width 0", [](uint8_t* b) { fill_rect(b, 5, 5, 0, 5, 7); }, {}},
        {"fill_rect of negative height", [](uint8_t* b) { fill_rect(b, 5, 5, 5, -1, 7); }, {}},
        {"hline past the right edge", [](uint8_t* b) { hline(b, 319, 0, 2, 7); }, {}},
        {"vline past the bottom", [](uint8_t* b) { vline(b, 0, 199, 2, 7); }, {}},
        {"vline of length 0", [](uint8_t* b) { vline(b, 0, 0, 0, 7); }, {}},
        {"xor_rect clipped top left",
         [](uint8_t* b) { xor_rect(b, -2, -2, 4, 4, 7 ^ kBackground); },
         {{0, 0, 2, 2}}},
        {"xor_rect clipped bottom right",
         [](uint8_t* b) { xor_rect(b, 318, 198, 5, 5, 7 ^ kBackground); },
         {{318, 198, 2, 2}}},
        {"xor_rect right of the screen", [](uint8_t* b) { xor_rect(b, 320, 0, 5, 5, 7 ^ kBackground); }, {}},
        {"xor_rect of huge size",
         [](uint8_t* b) { xor_rect(b, -5, -5, INT_MAX, INT_MAX, 7 ^ kBackground); },
         {{0, 0, 320, 200}}},
    };
    for (const Case& c : cases) {
        // A fresh screen for each case, so a case sees only what it drew itself.
        support::GuardedScreen s(kBackground);
        c.draw(s.data());
        expect_only(s, c.set, 7, c.what);
    }
}

// box draws on vga_screen.pixels, so that pointer is aimed at the guarded buffer and restored at
// the end. x1 and y1 are exclusive: case 1 fills columns 10 to 29, rows 20 and 24, and columns 10
// and 29 between those rows. Each piece that would leave the screen is dropped on its own.
TEST(Primitives, BoxOutlinesOnTheDisplayWithEveryPieceGuarded) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<Rect> set;
    };
    const Case cases[] = {
        {10, 20, 30, 25, {{10, 20, 20, 1}, {10, 24, 20, 1}, {10, 21, 1, 3}, {29, 21, 1, 3}}},
        // Height 2: the two rows only, no column of length 0.
        {50, 60, 55, 62, {{50, 60, 5, 1}, {50, 61, 5, 1}}},
        // Running off the right edge: the rows and that column are not drawn.
        {300, 10, 330, 20, {{300, 11, 1, 8}}},
        {-5, -5, 400, 300, {}},
    };
    support::GuardedScreen s(kBackground);
    const Screen kept = vga_screen;
    vga_screen.pixels = s.data();
    for (const Case& c : cases) {
        // One buffer serves every case, so it is refilled before each one.
        std::fill_n(s.data(), kScreenBytes, kBackground);
        box(7, c.x0, c.y0, c.x1, c.y1);
        expect_only(s, c.set, 7, "box " + std::to_string(c.x0) + "," + std::to_string(c.y0));
    }
    vga_screen = kept;
}

TEST(Primitives, XorRectTwiceLeavesTheBufferAsItWas) {
    support::GuardedScreen s(kBackground);
    // A pattern that varies from pixel to pixel, so an XOR missed or done twice on any byte shows.
    for (int i = 0; i < kScreenBytes; ++i) s.data()[i] = static_cast<uint8_t>(i * 7 + i / 320);
    const std::vector<uint8_t> before(s.memory());
    // The rectangle runs off the left and the bottom, so the clipped path is the one undone by the
    // second call.
    xor_rect(s.data(), -10, 190, 100, 30, 0x5A);
    EXPECT_NE(s.memory(), before);
    xor_rect(s.data(), -10, 190, 100, 30, 0x5A);
    EXPECT_EQ(s.memory(), before);
}

// Cases that fall wholly off the screen, or that have width 0, expect no change at all. With dx =
// -8 the first 8 columns and rows are cut, so destination (0, 0) shows source (8, 8), which is
// 136.
TEST(Blit, CopiesTheClippedPartWithTheSourceCornerMoved) {
    std::array<uint8_t, 256> source{};
    std::iota(source.begin(), source.end(), 0);  // pixel (x, y) of the 16 x 16 source is y * 16 + x
    struct Case {
        int w, h, sx, sy, dx, dy;
        Rect set;    // where the destination changes
        int ox, oy;  // source pixel shown at the rectangle's corner
    };
    const Case cases[] = {
        {16, 16, 0, 0, 20, 30, {20, 30, 16, 16}, 0, 0},    {16, 16, 0, 0, -8, -8, {0, 0, 8, 8}, 8, 8},
        {16, 16, 0, 0, 310, 195, {310, 195, 10, 5}, 0, 0}, {4, 3, 5, 6, 100, 100, {100, 100, 4, 3}, 5, 6},
        {16, 16, 0, 0, 320, 0, {0, 0, 0, 0}, 0, 0},        {0, 16, 0, 0, 10, 10, {0, 0, 0, 0}, 0, 0},
        {16, 16, 0, 0, -16, 0, {0, 0, 0, 0}, 0, 0},        {16, 16, 0, 0, 0, 200, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        support::GuardedScreen s(kBackground);
        blit(c.w, c.h, c.sx, c.sy, source.data(), 16, c.dx, c.dy, s.data(), kScreenWidth);
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                // The source pixel is the corner's pixel moved by the offset into the rectangle;
                // for example (5, 7) in case 4 reads source[(6 + 7 - 100)...], since ox and oy
                // shift the corner.
                const int want = c.set.contains(x, y) ? source[(c.oy + y - c.set.y) * 16 + c.ox + x - c.set.x]
                                                      : kBackground;
                wrong += s.at(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "blit to " << c.dx << ", " << c.dy;
        EXPECT_TRUE(s.GuardsIntact());
    }
}

// Bits are read high bit first, starting at bit sx. 0xA5, 0x0F is 10100101 00001111, and sx = 3
// takes bits 3 to 10, which gives "..#.#...". Opaque copies draw clear bits in colour 4, while
// transparent copies leave them as they were.
TEST(Blit, BitmapsExpandFromTheirFirstBitTransparentOrOpaque) {
    struct Case {
        uint8_t bytes[2];
        int sx, w, dx;
        const char* row;  // '#' colour, '.' clear bit, ' ' outside the copy
    };
    const Case cases[] = {
        {{0xA5, 0x0F}, 0, 16, 0, "#.#..#.#....####"},
        {{0xA5, 0x0F}, 3, 8, 0, "..#.#..."},
        {{0x10, 0x00}, 3, 1, 0, "#"},  // sx = 3 starts at bit 4 (10h)
        {{0x08, 0x00}, 3, 1, 0, "."},
        {{0xA5, 0x0F}, 13, 3, 0, "###"},
        {{0xA5, 0x0F}, 0, 16, -2, "#..#.#....####"},  // two columns cut off the left
        {{0xA5, 0x0F}, 0, 16, 310, "#.#..#.#....####"},
    };
    for (const bool opaque : {false, true}) {
        for (const Case& c : cases) {
            support::GuardedScreen s(kBackground);
            // Source bytes 2 and 3 are row 1 of a bitmap 2 bytes wide, which is why the calls pass
            // sy = 1 and a stride of 2.
            const uint8_t source[4] = {0, 0, c.bytes[0], c.bytes[1]};  // row 1 of a 2-byte-wide bitmap
            if (opaque)
                blit_bits_opaque(c.w, 1, c.sx, 1, source, 2, c.dx, 7, s.data(), kScreenWidth, 9, 4);
            else
                blit_bits(c.w, 1, c.sx, 1, source, 2, c.dx, 7, s.data(), kScreenWidth, 9);
            const int x0 = std::max(c.dx, 0);
            std::string got;
            // At dx = 310 only 10 of the 16 columns fit, so the row read stops at the screen edge
            // and the expected row is cut to the same length.
            for (int x = x0; x < std::min<int>(x0 + std::strlen(c.row), kScreenWidth); ++x)
                got += s.at(x, 7) == 9 ? '#' : s.at(x, 7) == (opaque ? 4 : kBackground) ? '.' : '?';
            const std::string want = std::string(c.row).substr(0, got.size());
            EXPECT_EQ(got, want) << "sx " << c.sx << " dx " << c.dx << (opaque ? " opaque" : "");
            int changed = 0;
            for (int i = 0; i < kScreenBytes; ++i) changed += s.data()[i] != kBackground;
            // An opaque copy changes every pixel it copies, while a transparent one changes only
            // its set bits.
            EXPECT_EQ(changed,
                      static_cast<int>(opaque ? want.size() : std::count(want.begin(), want.end(), '#')));
            EXPECT_TRUE(s.GuardsIntact());
        }
    }
}

// The distance is a sum of squared component differences, taken as signed bytes, so 200 counts as
// -56 and lies nearer to 0 than 100 does. The search starts from a best of 32000: 3 * 120^2 =
// 43200 never beats it, so index 0 comes back, while 3 * 103^2 = 31827 does beat it.
TEST(Colours, ClosestColourFollowsEachRule) {
    struct Case {
        const char* rule;
        std::vector<uint8_t> palette;
        uint8_t triple[3];
        int n, want;
    };
    const Case cases[] = {
        {"ties keep the earlier entry", {9, 9, 9, 63, 63, 63, 0, 0, 0, 5, 5, 5, 0, 0, 0}, {0, 0, 0}, 5, 2},
        {"the nearest wins", {10, 10, 10, 5, 5, 5, 6, 6, 6}, {4, 4, 4}, 3, 1},
        {"only the first n entries count", {63, 63, 63, 0, 0, 0}, {0, 0, 0}, 1, 0},
        {"all n entries count", {63, 63, 63, 0, 0, 0}, {0, 0, 0}, 2, 1},
        {"differences are signed bytes", {100, 0, 0, 200, 0, 0}, {0, 0, 0}, 2, 1},
        {"the best starts at 32000", {120, 120, 120, 110, 110, 110}, {0, 0, 0}, 2, 0},
        {"just below 32000 is found", {120, 120, 120, 103, 103, 103}, {0, 0, 0}, 2, 1},
        {"no entries", {}, {5, 5, 5}, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(closest_colour(c.triple, c.palette.data(), c.n), c.want) << c.rule;

    // Twelve white entries with black at 5 and 9, so a tie between entries far apart still keeps
    // the earlier one.
    std::vector<uint8_t> two_blacks(3 * 12, 63);
    std::fill_n(two_blacks.begin() + 5 * 3, 3, 0);
    std::fill_n(two_blacks.begin() + 9 * 3, 3, 0);
    const uint8_t black[3] = {0, 0, 0};
    EXPECT_EQ(closest_colour(black, two_blacks.data(), 12), 5);

    const Cmap startup = startup_palette();
    const uint8_t light_grey[3] = {58, 58, 58}, red[3] = {63, 0, 0};
    // Colour 29 is 4 + 13 * 4 = 56 and colour 30 is 60, each 2 away from 58 in every component.
    EXPECT_EQ(closest_colour(light_grey, startup.data(), 256), 29);  // 56 and 60 tie; 29 comes first
    EXPECT_EQ(closest_colour(red, startup.data(), 256), 5);

    const uint8_t a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    // The differences are 3, 4 and 0, and 9 + 16 = 25, whichever way round the colours are given.
    EXPECT_EQ(colour_distance(a, b), 25);
    EXPECT_EQ(colour_distance(b, a), 25);
}

TEST(Memory, WordOperationsLeaveAnOddLastByteAndMuldivUsesA32BitProduct) {
    std::array<uint8_t, 8> m;
    m.fill(0xFF);
    // The count is in bytes but the work is done a word at a time, so 5 clears only 4 bytes.
    clear_bytes(m.data(), 5);
    EXPECT_EQ(m, (std::array<uint8_t, 8>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    const std::array<uint8_t, 8> from = {1, 2, 3, 4, 5, 6, 7, 8};
    m.fill(0);
    copy_even(from.data(), m.data(), 5);
    EXPECT_EQ(m, (std::array<uint8_t, 8>{1, 2, 3, 4, 0, 0, 0, 0}));
    m.fill(0);
    // Here the count is in words, so 3 copies 6 bytes.
    copy_words(from.data(), m.data(), 3);
    EXPECT_EQ(m, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 0, 0}));
    m.fill(0);
    copy_bytes(from.data(), m.data(), 5);
    EXPECT_EQ(m, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 0, 0, 0}));
    m.fill(0);
    // Three words fill bytes 0 to 5, so byte 6 stays zero.
    fill_words(0x1234, m.data(), 3);
    uint16_t w = 0;
    std::memcpy(&w, m.data() + 4, 2);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(m[6], 0);
    EXPECT_EQ(normalise(m.data()), m.data());

    struct Case {
        uint16_t a, b, c, want;
    };
    // 300 * 200 = 60000, and 60000 / 7 truncates to 8571. 65535 * 65535 fits only in a 32-bit
    // product. 339 / 115 truncates to 2. A zero divisor gives 0.
    const Case cases[] = {
        {300, 200, 7, 8571}, {65535, 65535, 65535, 65535}, {65535, 2, 2, 65535}, {113, 3, 115, 2},
        {5, 5, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(muldiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Memory, ScreenCopyTakesPixelsAndColoursAndScreenClearZeroesThePixels) {
    std::vector<uint8_t> a(kScreenBytes), b(kScreenBytes, 0);
    std::iota(a.begin(), a.end(), 0);
    Cmap ca{}, cb{};
    std::iota(ca.begin(), ca.end(), 0);
    Screen sa{.pixels = a.data(), .cmap = ca.data()};
    Screen sb{.pixels = b.data(), .cmap = cb.data()};
    // The copy takes the colour map as well as the pixels.
    screen_copy(sa, sb);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ca, cb);
    screen_clear(sb);
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(ca, cb);
}

// The display through the headless back end, with the video mode set as
// start-up sets it.
class Display : public ::testing::Test {
  protected:
    // BIOS interrupt 10h with AX = 0013h sets mode 13h. The reset comes first so that each test
    // starts from the state before start-up.
    void SetUp() override {
        hl::enable();
        reset_player_state();
        Regs in, out;
        in.ax = 0x0013;
        int86(0x10, in, out);
    }
    void TearDown() override {
        // The reset runs while the headless back end is still enabled, before it is turned off.
        reset_player_state();
        hl::disable();
    }
};

TEST_F(Display, Mode13hOpensTheDisplayWithoutTheLayersPointer) {
    Regs in, out;
    // AH = 0Fh asks for the current video mode, which comes back in AL.
    in.ax = 0x0F00;
    int86(0x10, in, out);
    EXPECT_EQ(out.ax & 0xFF, 0x13);
    EXPECT_EQ(pc::screen_width(), 320);
    EXPECT_EQ(pc::screen_height(), 200);
    EXPECT_EQ(vga_screen.pixels, pc::page(0));
    EXPECT_EQ(pc::pointer_drawing(), pc::PointerDrawing::None);
    fill_rect(vga_screen.pixels, 0, 0, 1, 1, 3);
    EXPECT_EQ(pc::page(0)[0], 3);

    // Going back to text mode 3 closes the display and drops the pixel pointer.
    in.ax = 0x0003;
    int86(0x10, in, out);
    EXPECT_EQ(current_video_mode(), 3);
    EXPECT_FALSE(pc::display_is_open());
    EXPECT_EQ(vga_screen.pixels, nullptr);
}

TEST(DisplayMissing, ModeStaysWhenNoDisplayOpensAndUnknownServicesSetCarry) {
    // With the display failing, the request for mode 13h leaves text mode 3 in place.
    hl::enable({.display_fails = true});
    reset_player_state();
    Regs in, out;
    in.ax = 0x0013;
    int86(0x10, in, out);
    in.ax = 0x0F00;
    int86(0x10, in, out);
    EXPECT_EQ(out.ax & 0xFF, 0x03);
    EXPECT_EQ(vga_screen.pixels, nullptr);

    in = Regs{.ax = 0x1234, .bx = 5, .cx = 6, .dx = 7, .si = 8, .di = 9, .ds = 10, .es = 11};
    // Interrupt 99h has no service here, so the call sets carry and hands back the registers
    // unchanged.
    const uint16_t flags = int86(0x99, in, out);
    EXPECT_EQ(flags & kFlagCarry, kFlagCarry);
    EXPECT_EQ(out.ax, 0x1234);
    EXPECT_EQ(out.es, 11);
    hl::disable();
}

TEST_F(Display, PaletteLoadsReachTheDacAndTheIndexWrapsAfter255) {
    std::vector<uint8_t> triples(10 * 3);
    for (size_t i = 0; i < triples.size(); ++i) triples[i] = static_cast<uint8_t>(i + 1);
    // Ten colours from 250 wrap after 255 to colours 0 to 3, so colour 4 stays as it was.
    set_palette(250, 10, triples.data());
    for (int i = 0; i < 10; ++i) {
        const auto dac = pc::get_dac((250 + i) & 0xFF);
        EXPECT_EQ(dac[0], i * 3 + 1) << "colour " << ((250 + i) & 0xFF);
        EXPECT_EQ(dac[2], i * 3 + 3);
    }
    EXPECT_EQ(pc::get_dac(4)[0], 0);

    // Byte 21 is the red component of colour 7.
    vga_cmap[3 * 7] = 11;
    show_vga_cmap();
    EXPECT_TRUE(pc::in_retrace());  // loaded as a retrace begins
    for (int i = 0; i < 256; ++i) {
        const auto dac = pc::get_dac(i);
        ASSERT_TRUE(std::equal(dac.begin(), dac.end(), vga_cmap.begin() + 3 * i)) << "colour " << i;
    }
    EXPECT_EQ(pc::get_dac(7)[0], 11);
}

TEST_F(Display, FlashColour0ShowsTheTripleForFourTicksThenVgaCmapAgain) {
    show_vga_cmap();
    vga_cmap[0] = 5;  // what colour 0 goes back to, not what the DAC held
    const uint8_t flash[3] = {63, 20, 10};
    uint32_t first = 0, last = 0;
    bool seen = false;
    // Runs each time the back end pumps during the wait, and records the first and last tick at
    // which DAC colour 0 holds the flash triple.
    hl::on_pump([&] {
        const auto dac = pc::get_dac(0);
        if (dac[0] == 63 && dac[1] == 20 && dac[2] == 10) {
            if (!seen) first = ticks();
            seen = true;
            last = ticks();
        }
    });
    const uint32_t start = ticks();
    flash_colour0(flash);
    hl::on_pump(nullptr);
    ASSERT_TRUE(seen);
    EXPECT_EQ(first, start);
    EXPECT_GE(last - start, 3u);  // seen through the fourth tick
    EXPECT_EQ(ticks() - start, 4u);
    // Colour 0 comes back from vga_cmap, which now holds 5, and not from the value the DAC held
    // before the flash.
    EXPECT_EQ(pc::get_dac(0), (std::array<uint8_t, 3>{5, 0, 0}));
}

TEST_F(Display, WaitTicksSleepsUntilTheCountHasAdvancedByN) {
    EXPECT_EQ(ticks(), 0u);
    pc::delay_ms(1000);
    // The tick rate is 1193182 / 16962, about 70.3 a second, so one second of virtual time gives
    // 70 ticks.
    EXPECT_EQ(ticks(), 70u);  // 1193182 / 16962 a second
    for (const int n : {0, 1, 4, 70, 300}) {
        const uint32_t start = ticks();
        const uint64_t start_us = pc::now_us();
        wait_ticks(n);
        EXPECT_EQ(ticks() - start, static_cast<uint32_t>(n)) << n;
        // One tick lasts about 14216 µs, so n ticks take at most n * 14218 µs plus 1000 µs of
        // slack; n = 0 returns without any tick passing.
        EXPECT_LE(pc::now_us() - start_us, static_cast<uint64_t>(n) * 14218 + 1000) << n;
    }
}

TEST_F(Display, RetraceWaitsEndAtTheRightEdgeOfTheRetrace) {
    // The length in µs of one retrace period.
    constexpr uint64_t kFrame = 1000000 / pc::kRetraceHz;
    struct Case {
        const char* what;
        void (*wait)();
        bool in_retrace_after;
        bool from_inside;  // start the wait inside a retrace
        uint64_t min_us, max_us;
    };
    const Case cases[] = {
        {"wait_retrace inside one returns at once", wait_retrace, true, true, 0, 0},
        {"wait_retrace outside waits for the next", wait_retrace, true, false, 1, kFrame},
        {"wait_retrace_end inside waits it out", wait_retrace_end, false, true, 1, kFrame},
        {"wait_retrace_end outside returns at once", wait_retrace_end, false, false, 0, 0},
        {"wait_vblank inside waits for the next one", wait_vblank, true, true, kFrame - 2000, kFrame},
        {"wait_vblank outside waits for the next one", wait_vblank, true, false, 1, kFrame},
    };
    for (const Case& c : cases) {
        pc::wait_retrace();  // a retrace has just begun
        if (!c.from_inside) pc::delay_ms(5);
        ASSERT_EQ(pc::in_retrace(), c.from_inside);
        const uint64_t start = pc::now_us();
        c.wait();
        const uint64_t took = pc::now_us() - start;
        EXPECT_EQ(pc::in_retrace(), c.in_retrace_after) << c.what;
        EXPECT_GE(took, c.min_us) << c.what;
        EXPECT_LE(took, c.max_us) << c.what;
    }
}

}  // namespace

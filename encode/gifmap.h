// The frames of an animated GIF mapped to its one palette so that they stay
// small: error diffusion that carries each pixel's error to its neighbours,
// and a pixel keeps the index it had in the frame before while that index
// still shows its colour about as well as the best one would. Dither noise
// then stands still between frames, so that what did not change can be
// left transparent and the LZW codes of a frame cover only what moved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace encode {

struct GifColour {
    uint8_t r = 0, g = 0, b = 0;
};

// The entry of `palette` nearest a colour (the sum of the squared
// differences of red, green and blue), found among the entries sorted by
// green: the search stops on each side where green alone is further than
// the best so far. The last colours asked are remembered.
class NearestColour {
  public:
    explicit NearestColour(const std::vector<GifColour>& palette);
    // The index of the nearest entry; `distance` its squared distance.
    uint8_t find(int r, int g, int b, int& distance);

  private:
    struct Entry {
        int r, g, b;
        uint8_t index;
    };
    std::vector<Entry> sorted_;       // by green
    std::vector<uint16_t> by_green_;  // 256 values: the first entry of at least that green
    // The colours found lately, by a hash of the colour: the colour + 1
    // (0, none), its entry and distance.
    std::vector<uint32_t> seen_;
    std::vector<uint8_t> seen_index_;
    std::vector<int> seen_distance_;
};

enum class GifDither { Diffusion, None };

// How far (in the units of one colour channel) the colour an index shows
// may be from a pixel's colour beyond the best entry's, for the pixel to
// keep the index it had in the frame before: small enough not to be seen,
// large enough that a slow dissolve leaves most indices as they were.
constexpr int kDefaultKeepSlack = 6;
// The share of each pixel's error carried on, in 256ths. Three quarters
// still leave no bands in a smooth sky, with less grain than the whole
// error, which moves from frame to frame more and costs more bytes (bench/agif_bench.sh).
constexpr int kDefaultDitherStrength = 192;

struct GifMapSettings {
    GifDither dither = GifDither::Diffusion;
    int strength = kDefaultDitherStrength;
    int keep_slack = kDefaultKeepSlack;
};

// Maps a frame of width * height pixels of blue, green, red (top row first)
// to `palette` (at most 256 entries): `indices` gets one index a pixel.
// `prev`, the indices of the frame before, or null for the first frame.
// Deterministic: the same frame after the same frame maps the same way.
class GifFrameMapper {
  public:
    GifFrameMapper(const std::vector<GifColour>& palette, int width, int height,
                   const GifMapSettings& settings);
    void map(const uint8_t* bgr, const uint8_t* prev, uint8_t* indices);

  private:
    std::vector<GifColour> palette_;
    NearestColour nearest_;
    int width_, height_;
    GifMapSettings settings_;
    std::vector<int> errors_;  // two rows of the error carried, 3 a pixel, a pixel of margin each side
};

}  // namespace encode

#include "morph/anysize_yuv.h"

#include <algorithm>

namespace morph {

void BgrToPlanes(const uint8_t* bgr, size_t count, const YuvMatrix& m, uint8_t* y, uint8_t* cb, uint8_t* cr) {
    for (size_t i = 0; i < count; ++i) {
        const int b = bgr[3 * i], g = bgr[3 * i + 1], r = bgr[3 * i + 2];
        // The sums of Cb and Cr lie within -112 and 112 levels: the shift
        // rounds them as it rounds a positive one.
        y[i] = static_cast<uint8_t>(((m.y_r * r + m.y_g * g + m.y_b * b + 128) >> 8) + 16);
        cb[i] = static_cast<uint8_t>(((m.cb_r * r + m.cb_g * g + m.cb_b * b + 128) >> 8) + 128);
        cr[i] = static_cast<uint8_t>(((m.cr_r * r + m.cr_g * g + m.cr_b * b + 128) >> 8) + 128);
    }
}

void HalvePlane(const uint8_t* in, int width, int height, uint8_t* out) {
    const int cw = ChromaSide(width), ch = ChromaSide(height);
    for (int j = 0; j < ch; ++j) {
        const uint8_t* top = in + static_cast<size_t>(2 * j) * width;
        const uint8_t* low = 2 * j + 1 < height ? top + width : top;
        uint8_t* o = out + static_cast<size_t>(j) * cw;
        const int pairs = width / 2;
        for (int i = 0; i < pairs; ++i)
            o[i] = static_cast<uint8_t>((top[2 * i] + top[2 * i + 1] + low[2 * i] + low[2 * i + 1] + 2) >> 2);
        // An odd last column: the average of its one or two samples (a
        // lone last row counts its samples twice, the same average).
        if (pairs < cw) o[pairs] = static_cast<uint8_t>((top[width - 1] + low[width - 1] + 1) >> 1);
    }
}

int ChromaSide(int side) { return (side + 1) / 2; }

size_t YuvFrameBytes(int width, int height) {
    return static_cast<size_t>(width) * height +
           2 * static_cast<size_t>(ChromaSide(width)) * ChromaSide(height);
}

void MakeYuvPictures(const FullSizeJob& job, const YuvMatrix& m, YuvPictures& pictures) {
    const size_t count = static_cast<size_t>(job.width) * job.height;
    for (int k = 0; k < 2; ++k) {
        std::vector<uint8_t>* p = pictures.plane[k];
        for (int c = 0; c < 3; ++c) p[c].resize(count);
        BgrToPlanes(k == 0 ? job.first : job.second, count, m, p[0].data(), p[1].data(), p[2].data());
    }
}

namespace {

// Studio-range black: Y', Cb, Cr.
constexpr uint8_t kBlack[3] = {16, 128, 128};

// Where picture k's warp writes: Y' full size, and Cb and Cr at full size
// (chroma_factor 1, rows `width` long) or half (2, whole frame only).
struct YuvTarget {
    uint8_t* plane[3];
    int chroma_factor;
};

// Picture k warped inside its place from its own matrix to (between_x,
// between_y) into `to`: black outside the place; or, with `blend`,
// dissolved into what `to` holds, for a place that fills the frame.
void WarpPlanesPlaced(const FullSizeJob& job, const YuvPictures& pictures, int k, const Plane& between_x,
                      const Plane& between_y, const YuvTarget& to, PlaneWarpScratch& sc,
                      const DissolveWeights* blend) {
    const int w = job.width, h = job.height;
    const PlaceInFrame at = Inside(job, k);
    if (blend == nullptr && !at.fills(job)) {
        for (int c = 0; c < 3; ++c) std::fill_n(to.plane[c], static_cast<size_t>(w) * h, kBlack[c]);
    }
    if (at.width == 0 || at.height == 0) return;
    const FrameMatrices& m = job.matrices;
    Plane own_x{}, own_y{}, to_x{}, to_y{};
    MeshesInPlace(m, k, at, between_x, between_y, own_x, own_y, to_x, to_y);
    const std::vector<uint8_t>* in = pictures.plane[k - 1];
    const size_t first = static_cast<size_t>(at.top) * w + at.left;
    PlaneSet sets[2];
    int count = 0;
    if (to.chroma_factor == 1) {
        PlaneSet& all = sets[count++];
        all.count = 3;
        for (int c = 0; c < 3; ++c) {
            all.in[c] = in[c].data() + first;
            all.out[c] = to.plane[c] + first;
        }
        all.in_stride = all.out_stride = w;
    } else {
        PlaneSet& luma = sets[count++];
        luma.count = 1;
        luma.in[0] = in[0].data();
        luma.out[0] = to.plane[0];
        luma.in_stride = luma.out_stride = w;
        PlaneSet& chroma = sets[count++];
        chroma.count = 2;
        chroma.factor = 2;
        for (int c = 0; c < 2; ++c) {
            chroma.in[c] = in[c + 1].data();
            chroma.out[c] = to.plane[c + 1];
        }
        chroma.in_stride = w;
        chroma.out_stride = ChromaSide(w);
    }
    WarpPicturePlanes(at.width, at.height, m.max_x, m.max_y, own_x, own_y, to_x, to_y, sets, count, sc,
                      blend);
}

}  // namespace

void RenderFullSizeFrameYuv(const FullSizeJob& job, const YuvPictures& pictures, double f,
                            FullSizeYuvScratch& sc, std::vector<uint8_t>& frame) {
    const int w = job.width, h = job.height;
    const size_t luma = static_cast<size_t>(w) * h,
                 chroma = static_cast<size_t>(ChromaSide(w)) * ChromaSide(h);
    const FrameMatrices& m = job.matrices;
    Plane between_x{}, between_y{};
    BetweenMatrix(m, f, between_x, between_y);
    frame.resize(YuvFrameBytes(w, h));
    uint8_t* const y = frame.data();
    const bool morph = job.mode == core::MorphMode::Morph;
    const bool second_fills = Inside(job, 2).fills(job);
    const DissolveWeights weights = WeightsOf(f);
    if (Inside(job, 1).fills(job) && (!morph || second_fills)) {
        // Every sample of the frame is warped: the chroma straight to half size.
        const YuvTarget half{{y, y + luma, y + luma + chroma}, 2};
        WarpPlanesPlaced(job, pictures, 1, between_x, between_y, half, sc.warp, nullptr);
        if (morph) WarpPlanesPlaced(job, pictures, 2, between_x, between_y, half, sc.warp, &weights);
        return;
    }
    // A place's edge may cut through a chroma block: the chroma is made at
    // full size, black around the places, and halved as a whole.
    for (std::vector<uint8_t>& c : sc.chroma) c.resize(luma);
    const YuvTarget full{{y, sc.chroma[0].data(), sc.chroma[1].data()}, 1};
    WarpPlanesPlaced(job, pictures, 1, between_x, between_y, full, sc.warp, nullptr);
    if (morph) {
        if (second_fills) {
            WarpPlanesPlaced(job, pictures, 2, between_x, between_y, full, sc.warp, &weights);
        } else {
            // Outside its place the second picture is black, and the first
            // fades there too.
            for (std::vector<uint8_t>& c : sc.second) c.resize(luma);
            const YuvTarget second{{sc.second[0].data(), sc.second[1].data(), sc.second[2].data()}, 1};
            WarpPlanesPlaced(job, pictures, 2, between_x, between_y, second, sc.warp, nullptr);
            for (int c = 0; c < 3; ++c) DissolveRun(full.plane[c], second.plane[c], luma, weights);
        }
    }
    HalvePlane(sc.chroma[0].data(), w, h, y + luma);
    HalvePlane(sc.chroma[1].data(), w, h, y + luma + chroma);
}

}  // namespace morph

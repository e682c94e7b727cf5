#include "morph/anysize_yuv.h"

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

void MakeFullSizePlanes(const FullSizeJob& job, const YuvMatrix& m, FullSizePlanes& planes) {
    const size_t count = static_cast<size_t>(job.width) * job.height;
    planes.matrix = m;
    for (int k = 0; k < 2; ++k) {
        std::vector<uint8_t>* p = planes.plane[k];
        for (int c = 0; c < 3; ++c) p[c].resize(count);
        BgrToPlanes(k == 0 ? job.first : job.second, count, m, p[0].data(), p[1].data(), p[2].data());
    }
}

void RenderFullSizeFrameYuv(const FullSizeJob& job, const FullSizePlanes& planes, double f,
                            FullSizeYuvScratch& sc, std::vector<uint8_t>& frame) {
    const int w = job.width, h = job.height;
    const size_t count = static_cast<size_t>(w) * h,
                 chroma = static_cast<size_t>(ChromaSide(w)) * ChromaSide(h);
    RenderFullSizeFrame(job, f, sc.bgr, sc.frame);
    sc.bgr.second.resize(2 * count);
    uint8_t* cb = sc.bgr.second.data();
    uint8_t* cr = cb + count;
    frame.resize(YuvFrameBytes(w, h));
    BgrToPlanes(sc.frame.data(), count, planes.matrix, frame.data(), cb, cr);
    HalvePlane(cb, w, h, frame.data() + count);
    HalvePlane(cr, w, h, frame.data() + count + chroma);
}

}  // namespace morph

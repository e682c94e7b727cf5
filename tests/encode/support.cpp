/*
 * Decodes an FLI byte image into its header fields and, for each frame, the 320 by 200 picture and
 * the colour map as they stand after that frame, stopping at the first malformed part with a text
 * in `error`. DecodeFli checks the 128-byte header and each frame's 16-byte header, then walks the
 * frame's chunks and hands each chunk's data to ApplyChunk. ApplyChunk updates one picture and one
 * palette that are shared across all frames, and each frame keeps a copy of both. `ok` is set only
 * when the frames reach exactly to the end of the file.
 */
#include "support.h"

namespace enc_test {

namespace {

// Little-endian reads; the caller must ensure that the bytes up to at + 1 (or at + 3 for U32) lie
// inside f.
uint32_t U16(const std::vector<uint8_t>& f, size_t at) { return f[at] | (f[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& f, size_t at) { return U16(f, at) | (U16(f, at + 2) << 16); }

// Applies one chunk; false when its data would run outside the chunk or the picture.
bool ApplyChunk(const std::vector<uint8_t>& f, size_t at, size_t end, uint16_t type,
                std::vector<uint8_t>& pix, std::vector<uint8_t>& pal) {
    // `at` is the captured cursor, which packet also advances; need(n) checks that n more bytes
    // fit before `end`.
    auto need = [&](size_t n) { return at + n <= end; };
    // The pixels of one packet at (x, y): a run of one value or a literal
    // copy; the two chunk types give the sign of the size opposite meanings.
    auto packet = [&](size_t y, size_t& x, int size, bool run) {
        // The sign only chooses between a run and a copy through `run`: a size of -3 gives n = 3.
        const size_t n = size < 0 ? -size : size;
        // A run reads one byte and a copy reads n bytes; x + n past 320 would spill into the next
        // row.
        if (x + n > 320 || !need(run ? 1 : n)) return false;
        if (run) {
            std::fill_n(pix.begin() + y * 320 + x, n, f[at++]);
        } else {
            std::copy_n(f.begin() + at, n, pix.begin() + y * 320 + x);
            at += n;
        }
        x += n;
        return true;
    };
    switch (type) {
        // Each packet holds a skip and a count, where a count of 0 means 256; for example, skip 0
        // and count 0 fill all 256 entries from 768 bytes. The test colour + n > 256 keeps the
        // writes inside pal.
        case 11: {
            if (!need(2)) return false;
            const uint32_t packets = U16(f, at);
            at += 2;
            size_t colour = 0;
            for (uint32_t p = 0; p < packets; ++p) {
                if (!need(2)) return false;
                // The skip adds to the index left after the previous packet's entries.
                colour += f[at];
                const size_t n = f[at + 1] == 0 ? 256 : f[at + 1];
                at += 2;
                if (!need(3 * n) || colour + n > 256) return false;
                for (size_t i = 0; i < 3 * n; ++i) pal[colour * 3 + i] = f[at + i];
                colour += n;
                at += 3 * n;
            }
            return true;
        }
        // Skipped lines come first, and skip + lines ≤ 200 keeps every row inside the picture.
        // Each packet starts with a column skip added to x.
        case 12: {
            if (!need(4)) return false;
            const uint32_t skip = U16(f, at), lines = U16(f, at + 2);
            at += 4;
            if (skip + lines > 200) return false;
            for (uint32_t y = skip; y < skip + lines; ++y) {
                if (!need(1)) return false;
                const int packets = f[at++];
                size_t x = 0;
                for (int p = 0; p < packets; ++p) {
                    if (!need(2)) return false;
                    x += f[at];
                    // The byte is read as signed, so 0xFD reads as -3, a run of three.
                    const int size = static_cast<int8_t>(f[at + 1]);
                    at += 2;
                    if (!packet(y, x, size, size < 0)) return false;  // negative: a run
                }
            }
            return true;
        }
        case 13:
            std::fill(pix.begin(), pix.end(), 0);
            return true;
        // Every one of the 200 rows is listed and packets have no column skip; a positive size is
        // a run here, which is the reverse of type 12.
        case 15: {
            for (size_t y = 0; y < 200; ++y) {
                if (!need(1)) return false;
                const int packets = f[at++];
                size_t x = 0;
                for (int p = 0; p < packets; ++p) {
                    if (!need(1)) return false;
                    const int size = static_cast<int8_t>(f[at++]);
                    if (!packet(y, x, size, size >= 0)) return false;  // positive: a run
                }
            }
            return true;
        }
        case 16:
            // Any bytes past the 64000 inside the chunk are ignored.
            if (!need(64000)) return false;
            std::copy_n(f.begin() + at, 64000, pix.begin());
            return true;
        default:
            return false;
    }
}

}  // namespace

FliFile DecodeFli(const std::vector<uint8_t>& f) {
    FliFile r;
    if (f.size() < 128) {
        r.error = "short header";
        return r;
    }
    r.size = U32(f, 0);
    r.magic = U16(f, 4);
    r.frames = U16(f, 6);
    r.width = U16(f, 8);
    r.height = U16(f, 10);
    r.depth = U16(f, 12);
    r.flags = U16(f, 14);
    r.speed = U16(f, 16);
    for (size_t i = 18; i < 128; ++i) {
        if (f[i] != 0) {
            r.error = "reserved header byte not 0";
            return r;
        }
    }
    // Both start at zero and persist across frames, so each delta chunk applies to the previous
    // frame's result.
    std::vector<uint8_t> pix(64000, 0), pal(768, 0);
    size_t at = 128;
    while (at < f.size()) {
        if (at + 16 > f.size()) {
            r.error = "short frame header";
            return r;
        }
        FliFrameSeen fr;
        fr.size = U32(f, at);
        fr.chunks = U16(f, at + 6);
        // Requiring a size of at least 16 guarantees that `at` advances, so the loop ends.
        if (U16(f, at + 4) != 0xF1FA || fr.size < 16 || at + fr.size > f.size()) {
            r.error = "bad frame at " + std::to_string(at);
            return r;
        }
        for (size_t i = 8; i < 16; ++i) {
            if (f[at + i] != 0) {
                r.error = "reserved frame byte not 0";
                return r;
            }
        }
        size_t c = at + 16;
        for (int k = 0; k < fr.chunks; ++k) {
            if (c + 6 > at + fr.size) {
                r.error = "chunk outside frame";
                return r;
            }
            const uint32_t size = U32(f, c);
            const uint16_t type = static_cast<uint16_t>(U16(f, c + 4));
            // The size includes the 6-byte chunk header, so it cannot be below 6.
            if (size < 6 || c + size > at + fr.size) {
                r.error = "bad chunk size";
                return r;
            }
            fr.chunk.push_back({type, size});
            if (!ApplyChunk(f, c + 6, c + size, type, pix, pal)) {
                r.error = "bad chunk data, type " + std::to_string(type);
                return r;
            }
            c += size;
        }
        // A chunk count that stops before the frame's end is rejected here.
        if (c != at + fr.size) {
            r.error = "frame size is not the sum of its chunks";
            return r;
        }
        // Copies are needed because pix and pal keep changing in later frames.
        fr.pixels = pix;
        fr.palette = pal;
        r.frame.push_back(fr);
        at += fr.size;
    }
    r.ok = true;
    return r;
}

}  // namespace enc_test

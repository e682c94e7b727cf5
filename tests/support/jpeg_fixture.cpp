/*
 * Encodes an in-memory blue, green, red image as a JPEG byte vector with libjpeg. The compressor
 * writes into a buffer that jpeg_mem_dest allocates, and rows are fed one scanline at a time. When
 * the orientation is not 1, the APP1 marker is written after jpeg_start_compress and before the
 * first scanline, which is where markers must go. The buffer is then copied into a vector and
 * freed.
 */
#include "support/jpeg_fixture.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <cstdlib>

namespace support {

std::vector<uint8_t> JpegOf(const photo::Image& stored, int orientation) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &data, &size);
    c.image_width = static_cast<JDIMENSION>(stored.width);
    c.image_height = static_cast<JDIMENSION>(stored.height);
    c.input_components = 3;
    // JCS_EXT_BGR lets libjpeg take the stored byte order as it is, so no row needs reordering.
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    // This must come after jpeg_set_defaults, which sets its own sampling factors; 1 everywhere
    // means no chroma subsampling.
    for (int k = 0; k < 3; ++k) c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
    if (orientation != 1) c.write_JFIF_header = FALSE;  // an EXIF file starts with its APP1
    jpeg_start_compress(&c, TRUE);
    if (orientation != 1) {
        // "Exif\0\0", a little-endian TIFF header and one directory entry:
        // the orientation, a short.
        const uint8_t exif[] = {'E', 'x',  'i', 'f', 0,
                                0,   'I',  'I', 42,  0,
                                8,   0,    0,   0,   1,
                                0,   0x12, 1,   3,   0,
                                1,   0,    0,   0,   static_cast<uint8_t>(orientation),
                                0,   0,    0,   0,   0,
                                0,   0};
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
    }
    for (int y = 0; y < stored.height; ++y) {
        // libjpeg's row type is non-const, hence the cast; each row starts width * 3 bytes after
        // the one before.
        JSAMPROW row = const_cast<JSAMPROW>(&stored.bgr[static_cast<size_t>(y) * stored.width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The memory destination allocated data with malloc, so it is copied out and released with
    // free.
    std::vector<uint8_t> bytes(data, data + size);
    std::free(data);
    return bytes;
}

}  // namespace support

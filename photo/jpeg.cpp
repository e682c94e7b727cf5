// JPEG through libjpeg-turbo, straight to blue, green, red. libjpeg reports
// errors by calling error_exit, which must not return: it jumps back into
// the small function that called libjpeg. Those functions hold nothing with
// a destructor and every buffer belongs to the caller, so the jump frees or
// skips nothing.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <string>

#include "photo/photo.h"

using namespace base;

namespace photo {

namespace {

constexpr const char* kEnds = "The file ends before its last pixel";

struct JpegErrors {
    jpeg_error_mgr mgr;  // first, so libjpeg's pointer to it is one to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
    bool damaged;
    char damage[JMSG_LENGTH_MAX];
    bool no_memory;
};

void OnError(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    (*c->err->format_message)(c, e->message);
    // Beyond the memory allowed it would need a backing store, which this libjpeg has not.
    const int code = c->err->msg_code;
    e->no_memory = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
    std::longjmp(e->jump, 1);
}

// Warnings are where libjpeg tells of damage it decodes through: a file cut
// short is padded, a corrupt stretch guessed at. Such a picture is refused.
void OnMessage(j_common_ptr c, int level) {
    if (level >= 0) return;  // traces
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    switch (c->err->msg_code) {
        case JWRN_JPEG_EOF:
            e->truncated = true;
            break;
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            if (!e->damaged) (*c->err->format_message)(c, e->damage);
            e->damaged = true;
            break;
        default:
            break;  // an odd marker or a JFIF version: nothing to see in the picture
    }
}

bool Open(jpeg_decompress_struct* cinfo, JpegErrors* errors, const uint8_t* data, size_t size) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool Start(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_start_decompress(cinfo);
    return true;
}

bool ReadRows(jpeg_decompress_struct* cinfo, JpegErrors* errors, uint8_t* pixels, size_t stride) {
    if (setjmp(errors->jump)) return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + cinfo->output_scanline * stride;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    }
    return true;
}

// Each 8 by 8 block of a component costs at least one bit in the Huffman
// coded data (its DC code), even in a progressive file whose AC scans end
// whole runs of blocks at once; twice that is allowed. A header asking for
// more blocks than that from the whole file lies. Arithmetic coding can
// pack far more into a bit: only the memory cap holds such a file.
constexpr long long kMostBlocksPerByte = 2 * 8;

// The coefficients a progressive or multi-scan file keeps of the whole
// picture until its last scan: 64 of 2 bytes for each block.
long long CoefficientBytes(const jpeg_decompress_struct& c) {
    long long bytes = 0;
    for (int i = 0; i < c.num_components; ++i)
        bytes += static_cast<long long>(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks *
                 static_cast<long long>(sizeof(JBLOCK));
    return bytes;
}

long long FewestBlocks(const jpeg_decompress_struct& c) {
    long long fewest = -1;
    for (int i = 0; i < c.num_components; ++i) {
        const long long n =
            static_cast<long long>(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks;
        if (fewest < 0 || n < fewest) fewest = n;
    }
    return fewest;
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    bool created = false;
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

int OrientationOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        const int o = ExifOrientation(m->data, m->data_length);
        if (o != 1) return o;
    }
    return 1;
}

}  // namespace

int JpegShrink(int width, int height, const Target& target) {
    const double s = ScaleFor(width, height, target);
    for (int denom : {8, 4, 2}) {
        if (s * denom <= 1.0) return denom;
    }
    return 1;
}

Decoded DecodeJpeg(const uint8_t* data, size_t size, const Target* target) {
    Decoded d;
    Decompressor j;
    j.cinfo.err = jpeg_std_error(&j.errors.mgr);
    j.errors.mgr.error_exit = OnError;
    j.errors.mgr.emit_message = OnMessage;
    // A file cut short runs into an error after libjpeg padded it: the cut is the news.
    const auto failed = [&]() {
        if (j.errors.no_memory)
            d.result = Undecodable(Failure::NoMemory, kNoMemory);
        else if (j.errors.truncated)
            d.result = Undecodable(Failure::Short, kEnds);
        else
            d.result =
                Undecodable(Failure::NotPicture, std::string("The file is damaged: ") + j.errors.message);
        return d;
    };
    j.created = true;  // jpeg_create_decompress leaves it safe to destroy even when it fails
    if (!Open(&j.cinfo, &j.errors, data, size)) return failed();
    jpeg_decompress_struct& c = j.cinfo;
    const std::string size_text =
        std::to_string(c.image_width) + " by " + std::to_string(c.image_height) + " pixels";
    if (static_cast<long long>(c.image_width) * c.image_height > kMaxPixels) {
        d.result = Undecodable(Failure::Refused, "The picture is too large: " + size_text);
        return d;
    }
    if (!c.arith_code && FewestBlocks(c) > static_cast<long long>(size) * kMostBlocksPerByte) {
        d.result = Undecodable(Failure::Short, "The file is too small to hold a picture of " + size_text);
        return d;
    }
    // libjpeg takes no more than the file needs: the coefficients of the
    // whole picture when it keeps them, and rows of the picture's width.
    const long long coefficients = jpeg_has_multiple_scans(&c) ? CoefficientBytes(c) : 0;
    c.mem->max_memory_to_use = static_cast<long>(coefficients + (16LL << 20) + 256LL * c.image_width);
    switch (c.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            d.result =
                Undecodable(Failure::Refused, "CMYK JPEG pictures are not supported: save it in RGB first");
            return d;
        default:
            d.result =
                Undecodable(Failure::NotPicture, "Not a colour or grey JPEG picture (" +
                                                     std::to_string(c.num_components) + " components)");
            return d;
    }
    c.out_color_space = JCS_EXT_BGR;
    const int orientation = OrientationOf(c);
    const bool turned = orientation >= 5;
    const int w = static_cast<int>(turned ? c.image_height : c.image_width);
    const int h = static_cast<int>(turned ? c.image_width : c.image_height);
    if (target) {
        // The largest DCT shrink that still leaves at least the pixels the
        // resize keeps: libjpeg then averages whole blocks, which is what
        // area averaging would have done to them, and skips most of the work.
        c.scale_num = 1;
        c.scale_denom = static_cast<unsigned>(JpegShrink(w, h, *target));
    }
    if (!Start(&c, &j.errors)) return failed();
    if (c.output_components != 3) {
        d.result = Undecodable(Failure::NotPicture, "Not a colour or grey JPEG picture");
        return d;
    }
    const size_t stride = static_cast<size_t>(c.output_width) * 3;
    d.image.width = static_cast<int>(c.output_width);
    d.image.height = static_cast<int>(c.output_height);
    d.image.bgr.resize(stride * c.output_height);
    if (!ReadRows(&c, &j.errors, d.image.bgr.data(), stride)) {
        d.image = {};
        return failed();
    }
    if (j.errors.truncated || j.errors.damaged) {
        d.image = {};
        d.result = j.errors.truncated ? Undecodable(Failure::Short, kEnds)
                                      : Undecodable(Failure::NotPicture,
                                                    std::string("The file is damaged: ") + j.errors.damage);
        return d;
    }
    if (orientation != 1) d.image = Orient(d.image, orientation);
    d.shape = Shape{Kind::Jpeg, w, h, orientation};
    return d;
}

}  // namespace photo

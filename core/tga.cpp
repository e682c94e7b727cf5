/*
 * Reads and writes the 320 by 200, 24-bit uncompressed TGA pictures, and turns any stored row or
 * column order into top-first, left-to-right order in memory. ReadPictureFile sends photo names to
 * the importer and all other names to ReadTga, and it turns an allocation failure into a NoMemory
 * result. ReadTga checks the header, reads past the identification field, and reads the pixels
 * into a local buffer that reaches the caller only after every check passes. WriteTga builds its
 * header with TgaHeader, flips the rows when bottom-first order is asked for, and hands the header
 * and pixels to WriteWholeFile as two pieces.
 */
#include "core/tga.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "core/import.h"
#include "core/outfile.h"
#include "pc/dosfs.h"

using namespace base;

namespace core {

std::array<uint8_t, kTgaHeaderBytes> TgaHeader(TgaRows rows) {
    std::array<uint8_t, kTgaHeaderBytes> h;
    put_tga_head(h.data(), {.image_type = kTgaTrueColour,
                            .width = kPictureWidth,
                            .height = kPictureHeight,
                            .depth = 24,
                            .descriptor = rows == TgaRows::TopFirst ? TgaHead::kTopFirst : uint8_t{0}});
    return h;
}

Result ReadTga(std::string_view name, Picture& picture) {
    const std::string file(name);
    auto refuse = [&file](Failure kind, std::string reason) {
        return Result::Fail(kind, "Can't read " + file, Access::Read, file, std::move(reason));
    };
    int error = 0;
    pc::FilePtr f = pc::dos_open_regular(name, error);
    if (!f) return refuse(Failure::CannotRead, pc::dos_error_text(error));
    const std::string not_picture = "Not a 320x200 24-bit uncompressed TGA picture";
    uint8_t h[kTgaHeaderBytes];
    // A file too short to hold a whole header is reported as NotPicture, not Short, because
    // nothing yet shows it is a TGA picture.
    if (std::fread(h, 1, sizeof h, f.get()) != sizeof h) return refuse(Failure::NotPicture, not_picture);
    const TgaHead head = get_tga_head(h);
    if (head.colour_map_type != 0 || head.image_type != kTgaTrueColour || head.width != kPictureWidth ||
        head.height != kPictureHeight || head.depth != 24)
        return refuse(Failure::NotPicture, not_picture);
    const std::string short_file = "The file ends before its last pixel";
    // The identification field is read, not skipped: a file cut inside it is short.
    uint8_t id[255];
    if (std::fread(id, 1, head.id_length, f.get()) != head.id_length)
        return refuse(Failure::Short, short_file);
    Picture read(kPictureBytes);
    if (std::fread(read.data(), 1, kPictureBytes, f.get()) != kPictureBytes)
        return refuse(Failure::Short, short_file);
    // With a bottom-first file, row y trades places with row 199 - y for y from 0 to 99: row 0
    // with 199, row 99 with 100. The height is even, so no row is left in the middle.
    if (!(head.descriptor & TgaHead::kTopFirst)) {  // stored bottom row first
        for (int y = 0; y < kPictureHeight / 2; ++y)
            std::swap_ranges(read.begin() + y * kPictureRowBytes, read.begin() + (y + 1) * kPictureRowBytes,
                             read.begin() + (kPictureHeight - 1 - y) * kPictureRowBytes);
    }
    if (head.descriptor & TgaHead::kRightFirst) {  // rows stored right to left
        for (int y = 0; y < kPictureHeight; ++y) {
            uint8_t* row = read.data() + y * kPictureRowBytes;
            // Trades 3-byte pixel i with pixel 319 - i while i < j, which is 160 swaps per row, so
            // each pixel keeps its three bytes in order.
            for (int i = 0, j = kPictureWidth - 1; i < j; ++i, --j)
                std::swap_ranges(row + i * 3, row + i * 3 + 3, row + j * 3);
        }
    }
    // The caller's picture is replaced only here, so every earlier failure leaves it untouched.
    picture = std::move(read);
    return Result::Ok();
}

Result ReadPictureFile(std::string_view name, Picture& picture, photo::Fit fit) {
    if (IsPhotoName(name)) return ImportPictureFile(name, picture, fit);
    try {
        return ReadTga(name, picture);
    } catch (const std::bad_alloc&) {
        const std::string file(name);
        return Result::Fail(Failure::NoMemory, "Can't read " + file, Access::Read, file, photo::kNoMemory);
    }
}

Result WriteTga(std::string_view name, const Picture& picture, const std::string& scratch, TgaRows rows) {
    const std::string shown(name);
    const std::string failed = "Unable to write " + shown;
    // The size check means that passing kPictureBytes as the pixel length below never reads past
    // the picture.
    if (picture.size() != kPictureBytes)
        return Result::Fail(Failure::Refused, failed, Access::Write, shown, "Not a whole picture");
    const std::array<uint8_t, kTgaHeaderBytes> header = TgaHeader(rows);
    Picture flipped;
    // The copy is made only for bottom-first order. Otherwise flipped stays empty and stored
    // refers straight to the caller's picture.
    if (rows == TgaRows::BottomFirst) {
        flipped.resize(kPictureBytes);
        for (int y = 0; y < kPictureHeight; ++y)
            std::copy_n(picture.begin() + y * kPictureRowBytes, kPictureRowBytes,
                        flipped.begin() + (kPictureHeight - 1 - y) * kPictureRowBytes);
    }
    const Picture& stored = rows == TgaRows::BottomFirst ? flipped : picture;
    return WriteWholeFile(
        name, {FilePiece{header.data(), header.size()}, FilePiece{stored.data(), kPictureBytes}}, scratch);
}

}  // namespace core

#include "core/tga.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "core/import.h"
#include "core/outfile.h"
#include "pc/dosfs.h"

std::array<uint8_t, kTgaHeaderBytes> TgaHeader(TgaRows rows) {
    std::array<uint8_t, kTgaHeaderBytes> h{};
    h[2] = 2;  // uncompressed true colour
    put_le16(h.data() + 12, kPictureWidth);
    put_le16(h.data() + 14, kPictureHeight);
    h[16] = 24;
    h[17] = rows == TgaRows::TopFirst ? 0x20 : 0;
    return h;
}

TgaRead ReadTga(std::string_view name, Picture& picture, std::string* reason) {
    auto refuse = [reason](TgaRead why, std::string text) {
        if (reason) *reason = std::move(text);
        return why;
    };
    int error = 0;
    pc::FilePtr f = pc::dos_open_regular(name, error);
    if (!f) return refuse(TgaRead::CannotOpen, pc::dos_error_text(error));
    const std::string not_picture = "Not a 320x200 24-bit uncompressed TGA picture";
    uint8_t h[kTgaHeaderBytes];
    if (std::fread(h, 1, sizeof h, f.get()) != sizeof h) return refuse(TgaRead::NotPicture, not_picture);
    const int width = get_le16(h + 12), height = get_le16(h + 14);
    if (h[1] != 0 || h[2] != 2 || width != kPictureWidth || height != kPictureHeight || h[16] != 24)
        return refuse(TgaRead::NotPicture, not_picture);
    const uint8_t descriptor = h[17];
    const std::string short_file = "The file ends before its last pixel";
    // The identification field is read, not skipped: a file cut inside it is short.
    uint8_t id[255];
    if (std::fread(id, 1, h[0], f.get()) != h[0]) return refuse(TgaRead::Short, short_file);
    Picture read(kPictureBytes);
    if (std::fread(read.data(), 1, kPictureBytes, f.get()) != kPictureBytes)
        return refuse(TgaRead::Short, short_file);
    if (!(descriptor & 0x20)) {  // stored bottom row first
        for (int y = 0; y < kPictureHeight / 2; ++y)
            std::swap_ranges(read.begin() + y * kPictureRowBytes, read.begin() + (y + 1) * kPictureRowBytes,
                             read.begin() + (kPictureHeight - 1 - y) * kPictureRowBytes);
    }
    if (descriptor & 0x10) {  // rows stored right to left
        for (int y = 0; y < kPictureHeight; ++y) {
            uint8_t* row = read.data() + y * kPictureRowBytes;
            for (int i = 0, j = kPictureWidth - 1; i < j; ++i, --j)
                std::swap_ranges(row + i * 3, row + i * 3 + 3, row + j * 3);
        }
    }
    picture = std::move(read);
    return TgaRead::Ok;
}

Result ReadPictureFile(std::string_view name, Picture& picture) {
    if (IsPhotoName(name)) return ImportPictureFile(name, picture);
    std::string reason;
    try {
        if (ReadTga(name, picture, &reason) == TgaRead::Ok) return Result::Ok();
    } catch (const std::bad_alloc&) {
        reason = photo::kNoMemory;
    }
    const std::string file(name);
    return Result::Fail("Can't read " + file, Access::Read, file, reason);
}

Result WriteTga(std::string_view name, const Picture& picture, const std::string& scratch, TgaRows rows) {
    const std::string shown(name);
    const std::string failed = "Unable to write " + shown;
    if (picture.size() != kPictureBytes)
        return Result::Fail(failed, Access::Write, shown, "Not a whole picture");
    const std::array<uint8_t, kTgaHeaderBytes> header = TgaHeader(rows);
    Picture flipped;
    if (rows == TgaRows::BottomFirst) {
        flipped.resize(kPictureBytes);
        for (int y = 0; y < kPictureHeight; ++y)
            std::copy_n(picture.begin() + y * kPictureRowBytes, kPictureRowBytes,
                        flipped.begin() + (kPictureHeight - 1 - y) * kPictureRowBytes);
    }
    const Picture& stored = rows == TgaRows::BottomFirst ? flipped : picture;
    std::string reason;
    if (WriteWholeFile(name,
                       {FilePiece{header.data(), header.size()}, FilePiece{stored.data(), kPictureBytes}},
                       scratch, &reason) != WriteOutcome::Written)
        return Result::Fail(failed, Access::Write, shown, reason);
    return Result::Ok();
}

#include "core/tga.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "pc/dosfs.h"

std::array<uint8_t, kTgaHeaderBytes> TgaHeader() {
    std::array<uint8_t, kTgaHeaderBytes> h{};
    h[2] = 2;  // uncompressed true colour
    h[12] = kPictureWidth & 0xFF;
    h[13] = kPictureWidth >> 8;
    h[14] = kPictureHeight & 0xFF;
    h[15] = kPictureHeight >> 8;
    h[16] = 24;
    h[17] = 0x20;  // top row first
    return h;
}

TgaRead ReadTga(std::string_view name, Picture& picture) {
    pc::FilePtr f = pc::dos_fopen(name, "rb");
    if (!f) return TgaRead::CannotOpen;
    uint8_t h[kTgaHeaderBytes];
    if (std::fread(h, 1, sizeof h, f.get()) != sizeof h) return TgaRead::NotPicture;
    const int width = h[12] | (h[13] << 8), height = h[14] | (h[15] << 8);
    if (h[1] != 0 || h[2] != 2 || width != kPictureWidth || height != kPictureHeight || h[16] != 24)
        return TgaRead::NotPicture;
    const uint8_t descriptor = h[17];
    // The identification field is read, not skipped: a file cut inside it is short.
    uint8_t id[255];
    if (std::fread(id, 1, h[0], f.get()) != h[0]) return TgaRead::Short;
    Picture read(kPictureBytes);
    if (std::fread(read.data(), 1, kPictureBytes, f.get()) != kPictureBytes) return TgaRead::Short;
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

Result WriteTga(std::string_view name, const Picture& picture) {
    const std::string failed = "Unable to write " + std::string(name);
    if (picture.size() != kPictureBytes) return Result::Fail(failed);
    pc::FilePtr f = pc::dos_fopen(name, "wb");
    if (!f) return Result::Fail(failed);
    std::setvbuf(f.get(), nullptr, _IONBF, 0);  // two large writes: no stream buffer
    const std::array<uint8_t, kTgaHeaderBytes> header = TgaHeader();
    bool ok = std::fwrite(header.data(), 1, header.size(), f.get()) == header.size() &&
              std::fwrite(picture.data(), 1, kPictureBytes, f.get()) == kPictureBytes;
    ok = pc::dos_fclose_checked(f) && ok;
    if (!ok) {
        pc::dos_delete(name);
        return Result::Fail(failed);
    }
    return Result::Ok();
}

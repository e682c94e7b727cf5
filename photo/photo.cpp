/*
 * Picks a decoder from a file's first bytes and adds the steps the decoders leave out. The memory
 * entry points go straight to a decoder, while the file entry points read eight bytes, rewind, and
 * then either stream a PNG or read everything else whole. Running out of memory anywhere along the
 * way becomes a NoMemory failure instead of an exception.
 */
#include "photo/photo.h"

#include <cstring>
#include <new>
#include <vector>

using namespace base;

namespace photo {

Kind KindOf(const uint8_t* data, size_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0) return Kind::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Kind::Jpeg;
    return Kind::Other;
}

Decoded ImportPhoto(const uint8_t* data, size_t size, const Target& target) {
    Decoded d;
    try {
        switch (KindOf(data, size)) {
            case Kind::Png:
                return DecodePng(data, size, &target);
            case Kind::Jpeg:
                d = DecodeJpeg(data, size, &target);
                // DecodeJpeg only shrinks by a DCT factor and never reaches the target size, so
                // the fit is finished here; DecodePng has already fitted its picture.
                if (d.ok()) d.image = FitImage(d.image, target);
                return d;
            case Kind::Other:
                // An empty file is reported as empty rather than as an unknown kind.
                d.result =
                    Undecodable(Failure::NotPicture, size == 0 ? kEmptyFile : "Not a PNG or JPEG picture");
                return d;
        }
    } catch (const std::bad_alloc&) {
        // Any half-filled result is dropped, so only the failure is returned.
        d = Decoded{};
        d.result = Undecodable(Failure::NoMemory, kNoMemory);
    }
    return d;
}

namespace {

// `size` bytes of an open file decoded by `decode`, read from its start. Only
// a PNG is read as it is decoded; anything else is small enough to read
// whole (a JPEG shrinks as it is decoded).
Decoded ImportFile(std::FILE* file, size_t size, const Target& target,
                   Decoded (*decode)(const uint8_t*, size_t, const Target&)) {
    Decoded d;
    try {
        uint8_t start[8] = {};
        // A file shorter than eight bytes leaves `got` small, and KindOf checks only what arrived.
        // The rewind is needed because both readers below start where the file stands.
        const size_t got = std::fread(start, 1, sizeof start, file);
        if (std::fseek(file, 0, SEEK_SET) != 0) {
            d.result = Undecodable(Failure::CannotRead, "The file could not be read to its end");
            return d;
        }
        if (KindOf(start, got) == Kind::Png) return DecodePngFile(file, size, &target);
        std::vector<uint8_t> bytes(size);
        // A file shorter than `size` fails here rather than being decoded from bytes never read.
        if (std::fread(bytes.data(), 1, size, file) != size) {
            d.result = Undecodable(Failure::CannotRead, "The file could not be read to its end");
            return d;
        }
        return decode(bytes.data(), bytes.size(), target);
    } catch (const std::bad_alloc&) {
        d = Decoded{};
        d.result = Undecodable(Failure::NoMemory, kNoMemory);
    }
    return d;
}

}  // namespace

Decoded ImportPhotoFile(std::FILE* file, size_t size, const Target& target) {
    return ImportFile(file, size, target, ImportPhoto);
}

Decoded ImportAnyPicture(const uint8_t* data, size_t size, const Target& target) {
    if (KindOf(data, size) != Kind::Other) return ImportPhoto(data, size, target);
    // Having no signature, anything else is tried as a TGA, which refuses what it cannot read.
    return DecodeTga(data, size, &target);
}

Decoded ImportAnyPictureFile(std::FILE* file, size_t size, const Target& target) {
    return ImportFile(file, size, target, ImportAnyPicture);
}

}  // namespace photo

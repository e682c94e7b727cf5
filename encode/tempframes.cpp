/*
 * Keeps each frame of a run as its packed histogram cells, either in memory or, once the byte
 * budget is spent or memory runs short, as a picture file in the scratch directory. PutTempFrame
 * reserves the budget under the lock before it packs, so the packing runs unlocked. The map and
 * spilled list are changed only under the lock, but HeldTempFrame reads the map without taking it.
 * DropTempFrames deletes the spilled files and empties everything.
 */
#include "encode/tempframes.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "core/tga.h"
#include "encode/histogram.h"
#include "pc/dosfs.h"

using namespace base;
using namespace core;

namespace encode {

namespace {

// Two 12-bit cells in three bytes, and back.
void PackCells(const uint16_t* cells, uint8_t* out) {
    // Needs an even pixel count. Example: a = 0xABC and b = 0x123 pack as 0xBC, 0x3A, 0x12.
    for (size_t i = 0; i < kPicturePixels; i += 2, out += 3) {
        const uint16_t a = cells[i], b = cells[i + 1];
        out[0] = static_cast<uint8_t>(a);
        out[1] = static_cast<uint8_t>((a >> 8) | (b << 4));
        out[2] = static_cast<uint8_t>(b >> 4);
    }
}

// Reverses PackCells: 0xBC, 0x3A, 0x12 give 0xBC | 0xA << 8 = 0xABC and 3 | 0x12 << 4 = 0x123.
void UnpackCells(const uint8_t* in, uint16_t* cells) {
    for (size_t i = 0; i < kPicturePixels; i += 2, in += 3) {
        cells[i] = static_cast<uint16_t>(in[0] | ((in[1] & 0x0F) << 8));
        cells[i + 1] = static_cast<uint16_t>((in[1] >> 4) | (in[2] << 4));
    }
}

// The frame as the .TFM picture it stands for, under a name of the run's
// own directory: nobody else makes or reads names there, so the name is
// used as it is.
Result SpillFrame(const std::string& path, const std::string& name, const Picture& frame) {
    // Cleared so that a failure which leaves errno unset is reported as EIO below.
    errno = 0;
    pc::FilePtr f(std::fopen(path.c_str(), "wb"));
    const bool opened = static_cast<bool>(f);
    bool ok = opened;
    if (ok) {
        const auto header = TgaHeader();
        ok = std::fwrite(header.data(), 1, header.size(), f.get()) == header.size() &&
             std::fwrite(frame.data(), 1, kPictureBytes, f.get()) == kPictureBytes;
        // The close comes first in the expression, so it still runs after a failed write, and a
        // failed close also counts as a failure.
        ok = pc::dos_fclose_checked(f) && ok;
    }
    if (ok) return Result::Ok();
    const int error = errno != 0 ? errno : EIO;
    // A partly written file is removed, so no incomplete frame is left under its name.
    unlink(path.c_str());
    return Result::Fail(opened ? Failure::WriteFailed : Failure::CannotCreate, "Unable to write " + name,
                        Access::Write, name, pc::dos_error_text(error));
}

}  // namespace

void PictureCells(const Picture& picture, uint16_t* cells) {
    const uint8_t* p = picture.data();
    for (size_t i = 0; i < kPicturePixels; ++i, p += 3)
        cells[i] = static_cast<uint16_t>(CellOf(p[0], p[1], p[2]));
}

Result PutTempFrame(TempFrames& frames, const std::string& name, const Picture& frame) {
    if (frame.size() != kPictureBytes)
        return Result::Fail(Failure::Refused, "Unable to write " + name, Access::Write, name,
                            "Not a whole picture");
    bool hold = false;
    {
        std::lock_guard lock(frames.lock);
        if (frames.held_bytes + kHeldFrameBytes <= frames.budget) {
            frames.held_bytes += kHeldFrameBytes;  // taken now: workers side by side keep to the budget
            hold = true;
        }
    }
    if (hold) {
        try {
            std::vector<uint16_t> cells(kPicturePixels);
            PictureCells(frame, cells.data());
            std::vector<uint8_t> packed(kHeldFrameBytes);
            PackCells(cells.data(), packed.data());
            std::lock_guard lock(frames.lock);
            frames.held[name] = std::move(packed);
            return Result::Ok();
        } catch (const std::bad_alloc&) {
            // No memory for it after all: it goes where the frames beyond the budget go.
            std::lock_guard lock(frames.lock);
            // Hands back the reservation so that later frames can still be held.
            frames.held_bytes -= kHeldFrameBytes;
        }
    }
    // The scratch path already ends in "/", so the frame name is appended as it is.
    const Result spilled = SpillFrame(frames.scratch + name, name, frame);
    if (spilled) {
        std::lock_guard lock(frames.lock);
        // Only frames that were written are listed, so DropTempFrames never unlinks a file it did
        // not make.
        frames.spilled.push_back(name);
    }
    return spilled;
}

bool HeldTempFrame(const TempFrames& frames, const std::string& name, uint16_t* cells) {
    const auto at = frames.held.find(name);
    // The frame was spilled or never put; the caller must read it from its file.
    if (at == frames.held.end()) return false;
    UnpackCells(at->second.data(), cells);
    return true;
}

void DropTempFrames(TempFrames& frames) {
    std::lock_guard lock(frames.lock);
    for (const std::string& name : frames.spilled) unlink((frames.scratch + name).c_str());
    frames.spilled.clear();
    frames.held.clear();
    frames.held_bytes = 0;
}

}  // namespace encode

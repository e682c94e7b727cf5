// Memory with guard bytes on either side, to catch a write outside it:
// anything written there changes a guard. The display's 320 x 200 pixels
// so held, and any other buffer a reader or a drawing writes into.
// Headers only and without GoogleTest, so the fuzz harnesses share it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/picture_size.h"

namespace support {

class GuardedBuffer {
  public:
    static constexpr uint8_t kGuardByte = 0xA5;
    static constexpr size_t kGuardBytes = 4096;  // on each side

    // `inside` bytes set to `fill`, between `guard` guard bytes before and after.
    GuardedBuffer(size_t inside, uint8_t fill, size_t guard = kGuardBytes)
        : inside_(inside), guard_(guard), memory_(inside + 2 * guard) {
        Refill(fill);
    }
    // The code under test keeps pointers into it.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data() { return memory_.data() + guard_; }
    const uint8_t* data() const { return memory_.data() + guard_; }
    size_t size() const { return inside_; }
    // Every byte, the guards included.
    const std::vector<uint8_t>& memory() const { return memory_; }

    // The inside set to `fill`; the guards keep what was written on them.
    void Fill(uint8_t fill) { std::fill_n(data(), inside_, fill); }
    // The guards afresh too, for a test that starts over.
    void Refill(uint8_t fill) {
        std::fill(memory_.begin(), memory_.end(), kGuardByte);
        Fill(fill);
    }
    bool GuardsIntact() const {
        const auto good = [](uint8_t b) { return b == kGuardByte; };
        return std::all_of(memory_.begin(), memory_.begin() + static_cast<std::ptrdiff_t>(guard_), good) &&
               std::all_of(memory_.end() - static_cast<std::ptrdiff_t>(guard_), memory_.end(), good);
    }

  private:
    size_t inside_, guard_;
    std::vector<uint8_t> memory_;
};

// The display's pixels, one colour index each, every one `background` to begin with.
class GuardedScreen : public GuardedBuffer {
  public:
    explicit GuardedScreen(uint8_t background, size_t guard = kGuardBytes)
        : GuardedBuffer(base::kPicturePixels, background, guard) {}
    uint8_t at(int x, int y) const { return data()[y * base::kPictureWidth + x]; }
};

}  // namespace support

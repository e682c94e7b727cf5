// A cursor over bytes in memory that never reads past their end: each take
// either has all the bytes it asks for or takes nothing and says so. A
// reader of a file's bytes asks it instead of doing sums on offsets.
#pragma once
#include <cstddef>
#include <cstdint>

namespace base {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t at() const { return at_; }
    size_t left() const { return size_ - at_; }

    // The next `n` bytes, the cursor moved past them; nullptr, the cursor
    // where it was, when fewer are left.
    const uint8_t* take(size_t n) {
        if (n > left()) return nullptr;
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }
    bool skip(size_t n) {
        if (n > left()) return false;
        at_ += n;
        return true;
    }
    bool u8(uint8_t& v) {
        const uint8_t* p = take(1);
        if (p) v = p[0];
        return p != nullptr;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace base

// Division by the small positive divisors of the warp tables and the line
// resampler without a divide instruction, which would cost more than all
// the rest of the work on a value: floor(n / d) = (n * m) >> 40 with
// m = 2^40 / d + 1 is exact as long as n * d < 2^40.
#pragma once
#include <array>
#include <cstdint>

namespace morph_divide {

constexpr int kShift = 40;
constexpr uint32_t kTableSize = 1024;

constexpr std::array<uint64_t, kTableSize> kReciprocals = [] {
    std::array<uint64_t, kTableSize> r{};
    for (uint32_t d = 1; d < kTableSize; ++d) r[d] = (uint64_t{1} << kShift) / d + 1;
    return r;
}();

// The multiplier for divisor d (d >= 1).
inline uint64_t Reciprocal(uint32_t d) {
    return d < kTableSize ? kReciprocals[d] : (uint64_t{1} << kShift) / d + 1;
}

// floor(n / d) for n * d < 2^40, given m = Reciprocal(d).
inline uint32_t DivideBy(uint32_t n, uint64_t m) { return static_cast<uint32_t>((n * m) >> kShift); }

// n / d truncated toward zero, as C++ divides, for d >= 1 and any n.
inline int64_t Quotient(int64_t n, int64_t d) {
    const int64_t magnitude = n < 0 ? -n : n;
    if (magnitude >= (1 << 20) || d >= (1 << 20)) return n / d;  // beyond the exact range: divide
    const int64_t q = DivideBy(static_cast<uint32_t>(magnitude), Reciprocal(static_cast<uint32_t>(d)));
    return n < 0 ? -q : q;
}

}  // namespace morph_divide

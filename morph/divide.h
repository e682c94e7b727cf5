// Division by the small positive divisors of the warp tables and the line
// resampler without a divide instruction, which would cost more than all
// the rest of the work on a value: with m = Reciprocal(d) = 2^40 / d + 1,
// floor(n / d) = (n * m) >> 40 is exact as long as n * d < 2^40, since the
// excess n * m / 2^40 - n / d is at most n / 2^40, less than the 1 / d that
// separates n / d from the next whole number.
#pragma once
#include <array>
#include <cstdint>

namespace morph::divide {

constexpr int kShift = 40;
// Numerators below this, with divisors below it as well, are divided exactly
// and their products with the multiplier fit in 64 bits.
constexpr int64_t kExactBelow = int64_t{1} << 20;
constexpr uint32_t kTableSize = 1024;

constexpr std::array<uint64_t, kTableSize> kReciprocals = [] {
    std::array<uint64_t, kTableSize> r{};
    for (uint32_t d = 1; d < kTableSize; ++d) r[d] = (uint64_t{1} << kShift) / d + 1;
    return r;
}();

// The multiplier for divisor d; 0 for d = 0.
inline uint64_t Reciprocal(uint32_t d) {
    return d < kTableSize ? kReciprocals[d] : (uint64_t{1} << kShift) / d + 1;
}

}  // namespace morph::divide

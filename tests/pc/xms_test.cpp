/*
 * Exercises the emulated extended memory: xms_configure sets whether it is present and its size in
 * kilobytes, xms_alloc hands out numbered blocks from that space, xms_free returns them, and
 * xms_move copies bytes between ordinary memory and blocks or within one block. The allocator
 * state is shared, so each test configures it afresh before allocating. The peek helper reads
 * blocks back through xms_move, so every check of stored bytes also goes through the copy path.
 */
#include "pc/xms.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace {

// Reads `length` bytes of a block into ordinary memory.
std::vector<uint8_t> peek(uint16_t handle, uint32_t offset, uint32_t length) {
    // Filled with 0xEE so a move that copied nothing shows up instead of looking like a fresh
    // block's zeros.
    std::vector<uint8_t> out(length, 0xEE);
    pc::XmsMove m;
    m.length = length;
    m.src_handle = handle;
    m.src_offset = offset;
    m.dst_ptr = out.data();
    EXPECT_TRUE(pc::xms_move(m));
    return out;
}

TEST(Xms, AllocatesWithinTheFreeMemory) {
    pc::xms_configure(true, 8);
    EXPECT_TRUE(pc::xms_present());
    uint16_t a = 0, b = 0, c = 99;
    // Sizes are in kilobytes: 4 of the 8 go to handle 1, then 3 to handle 2, leaving 1.
    EXPECT_EQ(pc::xms_alloc(4, a), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(pc::xms_alloc(3, b), 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(pc::xms_alloc(2, c), 0);  // only 1 KB left
    // Zero and negative sizes are refused like sizes that do not fit.
    EXPECT_EQ(pc::xms_alloc(0, c), 0);
    EXPECT_EQ(pc::xms_alloc(-1, c), 0);
    pc::xms_free(a);
    pc::xms_free(a);  // a second release changes nothing
    // Freeing a's 4 KB plus the 1 KB left makes exactly 5, so the next request of 1 fails.
    EXPECT_EQ(pc::xms_alloc(5, c), 1);
    EXPECT_EQ(pc::xms_alloc(1, c), 0);
    // A new block reads back as zeros.
    EXPECT_EQ(peek(b, 0, 3 * 1024), std::vector<uint8_t>(3 * 1024, 0));

    // Reconfiguring drops every block, so handles restart at 1 and all 8 KB are free.
    pc::xms_configure(true, 8);  // starts afresh
    EXPECT_EQ(pc::xms_alloc(8, a), 1);
    EXPECT_EQ(a, 1);

    pc::xms_configure(false, 4096);
    EXPECT_FALSE(pc::xms_present());
    EXPECT_EQ(pc::xms_alloc(1, a), 0);
}

TEST(Xms, MovesOnlyRangesInsideTheBlock) {
    std::array<uint8_t, 16> bytes;
    std::iota(bytes.begin(), bytes.end(), 1);

    struct Case {
        uint32_t offset;
        uint32_t length;
        bool ok;
    };
    // One block is 1024 bytes, and offset plus length must not pass 1024; 0xFFFFFFF8 + 16 wraps to
    // 8 in 32 bits, which must not pass as in range.
    const Case cases[] = {
        {1024 - 16, 16, true},     // ends exactly at the block's end
        {1024 - 15, 16, false},    // one byte past it
        {1024, 0, true},           // an empty range at the end
        {1025, 0, false},          // empty, but past the end
        {0xFFFFFFF8u, 16, false},  // the end wraps around in 32 bits
    };
    for (const Case& c : cases) {
        // A fresh block each case, so bytes from one case cannot show in the next.
        pc::xms_configure(true, 16);
        uint16_t h = 0;
        ASSERT_EQ(pc::xms_alloc(1, h), 1);
        pc::XmsMove in;
        in.length = c.length;
        in.src_ptr = bytes.data();
        in.dst_handle = h;
        in.dst_offset = c.offset;
        EXPECT_EQ(pc::xms_move(in), c.ok) << c.offset;
        std::vector<uint8_t> tail = peek(h, 1024 - 16, 16);
        // Only the 16 bytes at offset 1008 reach the tail; the empty range at 1024 succeeds but
        // writes nothing.
        bool written = c.ok && c.length == 16;
        EXPECT_EQ(tail,
                  written ? std::vector<uint8_t>(bytes.begin(), bytes.end()) : std::vector<uint8_t>(16, 0))
            << c.offset;

        pc::XmsMove out;
        std::array<uint8_t, 16> back{};
        out.length = c.length;
        out.src_handle = h;
        out.src_offset = c.offset;
        out.dst_ptr = back.data();
        // Reading the same range back succeeds or fails just as writing did, and a refused read
        // leaves the buffer untouched.
        EXPECT_EQ(pc::xms_move(out), c.ok) << c.offset;
        EXPECT_EQ(back, written ? bytes : (std::array<uint8_t, 16>{})) << c.offset;
    }
}

TEST(Xms, RefusesUnknownHandlesAndNullPointers) {
    pc::xms_configure(true, 16);
    uint16_t h = 0;
    ASSERT_EQ(pc::xms_alloc(1, h), 1);
    uint8_t buf[4] = {1, 2, 3, 4};
    pc::XmsMove m;
    m.length = 4;
    m.src_ptr = buf;
    // h + 1 was never allocated.
    m.dst_handle = static_cast<uint16_t>(h + 1);
    EXPECT_FALSE(pc::xms_move(m));
    m.dst_handle = h;
    m.src_ptr = nullptr;
    EXPECT_FALSE(pc::xms_move(m));
    m.src_handle = h;
    // With handle 0 the destination is the pointer, here null.
    m.dst_handle = 0;
    m.dst_ptr = nullptr;
    EXPECT_FALSE(pc::xms_move(m));
    // After the free h is unknown, so moving into it is refused.
    pc::xms_free(h);
    m.src_handle = 0;
    m.src_ptr = buf;
    m.dst_handle = h;
    EXPECT_FALSE(pc::xms_move(m));
}

TEST(Xms, OverlappingMovesInsideOneBlock) {
    struct Case {
        uint32_t from, to;
        std::array<uint8_t, 12> expected;
    };
    // The results are those of copying through a temporary: moving 0..7 up to 4 keeps bytes 1..8
    // whole rather than repeating 1, 2, 3, 4.
    const Case cases[] = {
        {0, 4, {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}},
        {4, 0, {5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        pc::xms_configure(true, 16);
        uint16_t h = 0;
        ASSERT_EQ(pc::xms_alloc(1, h), 1);
        std::array<uint8_t, 12> bytes;
        std::iota(bytes.begin(), bytes.end(), 1);
        pc::XmsMove fill;
        fill.length = 12;
        fill.src_ptr = bytes.data();
        fill.dst_handle = h;
        ASSERT_TRUE(pc::xms_move(fill));

        pc::XmsMove m;
        m.length = 8;
        m.src_handle = h;
        m.src_offset = c.from;
        m.dst_handle = h;
        m.dst_offset = c.to;
        ASSERT_TRUE(pc::xms_move(m));
        std::vector<uint8_t> got = peek(h, 0, 12);
        EXPECT_EQ(got, std::vector<uint8_t>(c.expected.begin(), c.expected.end())) << c.from;
    }
}

}  // namespace

// File access in DOS terms: transfers in pieces, seeking, handles, files
// that must not be waited on.
#include "pc/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_dir.h"

namespace {

using namespace pc;

// The byte wraps modulo 256, and the i / 251 term shifts the pattern every 251 bytes, so a piece
// copied from the wrong offset does not match.
std::vector<uint8_t> pattern_bytes(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

// The lengths of every DOS call a transfer makes, in order.
std::vector<uint16_t> calls;
// Records the length asked for, then reads through the real DOS service.
DosTransferResult recorded_read(uint16_t handle, uint8_t* buffer, uint16_t length) {
    calls.push_back(length);
    return dos_read(handle, buffer, length);
}
// Records the length asked for, then writes through the real DOS service.
DosTransferResult recorded_write(uint16_t handle, uint8_t* buffer, uint16_t length) {
    calls.push_back(length);
    return dos_write(handle, buffer, length);
}
// A service that moves whole pieces until its third call, which fails.
DosTransferResult failing_third(uint16_t, uint8_t*, uint16_t length) {
    // The third call sets carry and reports 0 bytes, while the other calls report the whole length
    // as moved.
    calls.push_back(length);
    if (calls.size() == 3) return {0, true};
    return {length, false};
}

// `calls` is global, so SetUp empties it before each test. TearDown closes every handle before the
// base class tears down, so each test starts with all handles free.
class DosFiles : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        calls.clear();
    }
    void TearDown() override {
        file_close_all();
        ScratchDirTest::TearDown();
    }
};

// A transfer is split into pieces of at most 49152 bytes, so 100000 = 49152 + 49152 + 1696. A
// short piece ends the transfer: asking for 49153 of 49152 bytes makes a second call of 1 that
// gets nothing. A count of zero or less makes no call.
TEST_F(DosFiles, ReadsAndWritesInPiecesOfC000h) {
    struct Case {
        const char* what;
        bool write;
        size_t file_size;  // what the file holds before (reads) or after (writes)
        int32_t start;     // position of the transfer
        int32_t count;
        std::vector<uint16_t> pieces;
        int32_t total;
    };
    const Case cases[] = {
        {"100000 bytes in three calls", false, 100000, 0, 100000, {49152, 49152, 1696}, 100000},
        {"100 at the end with 40 left", false, 100000, 99960, 100, {100}, 40},
        {"one whole piece", false, 49152, 0, 49152, {49152}, 49152},
        {"a piece too many finds the end", false, 49152, 0, 49153, {49152, 1}, 49152},
        {"nothing asked", false, 100, 0, 0, {}, 0},
        {"a negative count", false, 100, 0, -5, {}, 0},
        {"past the end", false, 100, 100, 10, {10}, 0},
        {"100000 bytes written in three calls", true, 100000, 0, 100000, {49152, 49152, 1696}, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        const std::vector<uint8_t> bytes = pattern_bytes(c.file_size);
        // A write starts from an empty file, while a read starts from one that holds the pattern.
        support::WriteFile("DATA.BIN", c.write ? std::vector<uint8_t>{} : bytes);
        // The lower-case name opens the file written in capitals.
        const uint16_t h = file_open("data.bin", c.write ? kOpenWrite : kOpenRead);
        ASSERT_NE(h, 0);
        ASSERT_EQ(file_seek(h, c.start, kSeekStart), c.start);

        // The read buffer is filled with 0xEE and holds at least one byte, so any byte written
        // past `total` would show.
        std::vector<uint8_t> buffer(c.write ? bytes : std::vector<uint8_t>(c.count > 0 ? c.count : 1, 0xEE));
        const int32_t total =
            file_transfer(c.write ? recorded_write : recorded_read, h, buffer.data(), c.count);
        file_close(h);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(calls, c.pieces);
        if (c.write) {
            EXPECT_EQ(support::ReadFile("DATA.BIN"), bytes);
        } else {
            ASSERT_GE(buffer.size(), static_cast<size_t>(total));
            // The bytes read must match the file from the seek position.
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + total, bytes.begin() + c.start));
            if (static_cast<size_t>(total) < buffer.size()) {
                // The byte just after the last one read must still be 0xEE.
                EXPECT_EQ(buffer[total], 0xEE);
            }
        }
    }
}

TEST_F(DosFiles, ReadAndWriteGoThroughTheDosServices) {
    const std::vector<uint8_t> bytes = pattern_bytes(100000);
    support::WriteFile("OUT.BIN", {});
    const uint16_t out = file_open("OUT.BIN", kOpenWrite);
    ASSERT_NE(out, 0);
    EXPECT_EQ(file_write(out, bytes.data(), 100000), 100000);
    file_close(out);

    const uint16_t in = file_open("out.bin", kOpenRead);
    ASSERT_NE(in, 0);
    std::vector<uint8_t> back(100000);
    EXPECT_EQ(file_read(in, back.data(), 100000), 100000);
    EXPECT_EQ(back, bytes);
    // At the end of the file, a further read returns 0.
    EXPECT_EQ(file_read(in, back.data(), 100000), 0);
}

TEST_F(DosFiles, AnErrorStopsTheTransferWithWhatCameBefore) {
    std::vector<uint8_t> buffer(200000);
    // The handle is never checked by failing_third. Two whole pieces are counted, the third fails,
    // and no fourth call is made.
    EXPECT_EQ(file_transfer(failing_third, 5, buffer.data(), 200000), 2 * 49152);
    EXPECT_EQ(calls, (std::vector<uint16_t>{49152, 49152, 49152}));
}

TEST_F(DosFiles, ServicesRefuseHandlesThatCannotDoThem) {
    support::WriteFile("A.BIN", pattern_bytes(10));
    const uint16_t reading = file_open("A.BIN", kOpenRead);
    // The same file is opened for reading and for writing, so each handle can do only one of the
    // two.
    const uint16_t writing = file_open("A.BIN", kOpenWrite);
    ASSERT_NE(reading, 0);
    ASSERT_NE(writing, 0);
    uint8_t b[4] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        DosTransfer service;
        uint16_t handle;
        bool carry;
        uint16_t count;
    };
    const Case cases[] = {
        {"read from a read handle", dos_read, reading, false, 4},
        {"write to a read handle", dos_write, reading, true, 0},
        {"read from a write handle", dos_read, writing, true, 0},
        {"write to a write handle", dos_write, writing, false, 4},
        {"read from no file", dos_read, 0, true, 0},
        {"write to a handle never given", dos_write, 19, true, 0},
        {"read from a handle beyond the table", dos_read, 999, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused service sets carry and moves nothing: a wrong direction, handle 0, a handle
        // never given and one beyond the table are all refused.
        const DosTransferResult r = c.service(c.handle, b, 4);
        EXPECT_EQ(r.carry, c.carry);
        EXPECT_EQ(r.count, c.count);
    }
}

TEST_F(DosFiles, SeeksFromEachOriginAndRefusesWhatItCannot) {
    support::WriteFile("SEEK.BIN", pattern_bytes(1000));
    const uint16_t h = file_open("SEEK.BIN", kOpenRead);
    ASSERT_NE(h, 0);
    // This handle was valid but is closed before the seeks, so seeking on it must fail.
    const uint16_t closed = file_open("SEEK.BIN", kOpenRead);
    ASSERT_NE(closed, 0);
    file_close(closed);
    struct Case {
        uint16_t handle;
        int32_t offset;
        uint8_t origin;
        int32_t position;
    };
    // The cases run in order and each position follows from the last. A refused seek, or an origin
    // other than 0 to 2, returns -1.
    const Case cases[] = {
        {h, 10, kSeekStart, 10},
        {h, 5, kSeekCurrent, 15},
        {h, 0, kSeekCurrent, 15},
        {h, 0, kSeekEnd, 1000},
        {h, -40, kSeekEnd, 960},
        {h, -1, kSeekStart, -1},
        {h, 0, kSeekCurrent, 960},  // a refused seek leaves the position where it was
        {h, 0, 3, -1},
        {closed, 0, kSeekStart, -1},
        {0, 0, kSeekStart, -1},
        {999, 0, kSeekStart, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "handle " << c.handle << " offset " << c.offset << " origin " << int(c.origin));
        EXPECT_EQ(file_seek(c.handle, c.offset, c.origin), c.position);
    }
    uint8_t b = 0;
    EXPECT_EQ(file_read(h, &b, 1), 1);
    // The position 960 left after the refused seeks is where the next read starts.
    EXPECT_EQ(b, pattern_bytes(1000)[960]);
}

TEST_F(DosFiles, APositionBeyondWhat32BitsTellIsRefused) {
    // A sparse file of 2 GiB: its end would read as a negative position.
    support::WriteFile("HUGE.BIN", {});
    // The file is resized to 2^31 bytes without writing its contents.
    std::filesystem::resize_file("HUGE.BIN", 0x80000000ull);
    const uint16_t h = file_open("HUGE.BIN", kOpenRead);
    ASSERT_NE(h, 0);
    EXPECT_EQ(file_seek(h, 100, kSeekStart), 100);
    EXPECT_EQ(file_seek(h, -1, kSeekEnd), 0x7FFFFFFF);
    // An end at 2^31 does not fit in an int32_t, so the seek is refused rather than wrapping to a
    // negative position.
    EXPECT_EQ(file_seek(h, 0, kSeekEnd), -1);
    EXPECT_EQ(file_seek(h, 0, kSeekCurrent), 0x7FFFFFFF);  // where it was before the refused seek
}

TEST_F(DosFiles, OpensOnlyRegularFilesWithoutWaiting) {
    support::WriteFile("Demo.Fli", pattern_bytes(3));
    std::filesystem::create_directory("SUB");
    // Nobody writes to the FIFO: an open that waited for a writer would never return.
    ASSERT_EQ(mkfifo("PIPE.FLI", 0600), 0);
    struct Case {
        const char* name;
        uint8_t mode;
        bool opens;
    };
    const Case cases[] = {
        {"DEMO.FLI", kOpenRead, true},
        {"demo.fli", kOpenReadWrite, true},
        {"C:DEMO.FLI", kOpenRead, true},
        {"NOSUCH.FLI", kOpenRead, false},
        {"NOSUCH.FLI", kOpenWrite, false},
        {"SUB", kOpenRead, false},
        {"PIPE.FLI", kOpenRead, false},
        {"PIPE.FLI", kOpenReadWrite, false},
        {"DEMO.FLI", 3, false},
        {"D:\\DEMO.FLI", kOpenRead, false},
        {"", kOpenRead, false},
        {nullptr, kOpenRead, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const uint16_t h = file_open(c.name, c.mode);
        EXPECT_EQ(h != 0, c.opens);
        // Failed opens give 0, so the 0 is passed to file_close_if as well.
        file_close_if(h);
    }
}

TEST_F(DosFiles, HandlesRunOutAndComeBack) {
    support::WriteFile("F.BIN", pattern_bytes(1));
    std::vector<uint16_t> handles;
    for (int i = 0; i < kFileHandles; ++i) {
        const uint16_t h = file_open("F.BIN", kOpenRead);
        ASSERT_NE(h, 0) << "open " << i;
        handles.push_back(h);
    }
    std::vector<uint16_t> sorted = handles;
    std::sort(sorted.begin(), sorted.end());
    // Every handle must be distinct, and the lowest must be kFirstHandle.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.front(), kFirstHandle);

    EXPECT_EQ(file_open("F.BIN", kOpenRead), 0);
    file_close(handles[3]);
    file_close(handles[3]);  // a second close of the same handle changes nothing
    file_close_if(0);
    // The freed handle is the only one free, so it is given out again.
    EXPECT_EQ(file_open("F.BIN", kOpenRead), handles[3]);
    EXPECT_EQ(file_open("F.BIN", kOpenRead), 0);

    uint8_t b = 0;
    file_close(handles[0]);
    // A read through a closed handle gets nothing, while the handles still open keep working.
    EXPECT_EQ(file_read(handles[0], &b, 1), 0);
    EXPECT_EQ(file_read(handles[1], &b, 1), 1);
}

TEST_F(DosFiles, TheResetClosesEveryHandleAndForgetsTheError) {
    support::WriteFile("F.BIN", pattern_bytes(1));
    std::vector<uint16_t> handles;
    for (int i = 0; i < kFileHandles; ++i) handles.push_back(file_open("F.BIN", kOpenRead));
    EXPECT_EQ(file_open("F.BIN", kOpenRead), 0);
    // Opening with no handle free sets file_open_error.
    EXPECT_NE(file_open_error, 0);

    reset_file_handles();
    EXPECT_EQ(file_open_error, 0);
    uint8_t b = 0;
    for (uint16_t h : handles) EXPECT_EQ(file_read(h, &b, 1), 0) << "handle " << h;
    // After the reset, every handle is free again, so the lowest is given first.
    EXPECT_EQ(file_open("F.BIN", kOpenRead), kFirstHandle);
}

}  // namespace

// File access in DOS terms: 16-bit handles (0 = no file), 32-bit counts and
// offsets, and transfers in pieces that a 16-bit count can carry. Errors
// never stop the program: operations return 0, -1 or a short count.
#pragma once
#include <cstdint>
#include <string>

#include "pc/dosfs.h"

namespace pc {

// Open files at one time: DOS gives a program twenty handles, and the first
// five are its standard devices.
constexpr int kFileHandles = 15;
constexpr uint16_t kFirstHandle = 5;
// The largest piece of one DOS transfer call.
constexpr int32_t kFilePiece = 0xC000;

// Access modes of file_open.
constexpr uint8_t kOpenRead = 0;
constexpr uint8_t kOpenWrite = 1;
constexpr uint8_t kOpenReadWrite = 2;

// Origins of file_seek.
constexpr uint8_t kSeekStart = 0;
constexpr uint8_t kSeekCurrent = 1;
constexpr uint8_t kSeekEnd = 2;

// What one DOS transfer call gives back: the count moved and the carry flag.
struct DosTransferResult {
    uint16_t count = 0;
    bool carry = false;
};
// A DOS transfer service: moves up to `length` bytes between the handle's
// file and `buffer`, fewer only at the end of the file or of the disk.
using DosTransfer = DosTransferResult (*)(uint16_t handle, uint8_t* buffer, uint16_t length);
DosTransferResult dos_read(uint16_t handle, uint8_t* buffer, uint16_t length);   // AH=3Fh
DosTransferResult dos_write(uint16_t handle, uint8_t* buffer, uint16_t length);  // AH=40h

// Opens an existing regular file; a directory, FIFO or device is refused
// without waiting on it. The handle, or 0 when it cannot be opened or every
// handle is in use.
uint16_t file_open(const char* name, uint8_t mode);
// Opens an existing regular file for reading as file_open does, for the
// readers that take it as a stream (scripts): null with `error` an errno
// value (EISDIR for a directory) or kNotRegularFile.
FilePtr open_regular(const char* name, int& error);
// Why the last file_open failed, kept as DOS keeps its extended error: an
// errno value or kNotRegularFile; 0 after an open that succeeded.
extern int file_open_error;
// The reason for a file_open_error, as the host words it.
std::string file_error_text(int error);
void file_close(uint16_t handle);
void file_close_if(uint16_t handle);
// Moves `count` bytes in pieces of at most kFilePiece through `service`;
// stops at an error or a short piece. The total moved; a count of 0 or
// below moves nothing.
int32_t file_transfer(DosTransfer service, uint16_t handle, uint8_t* buffer, int32_t count);
int32_t file_read(uint16_t handle, void* buffer, int32_t count);
int32_t file_write(uint16_t handle, const void* buffer, int32_t count);
// The new position, or -1 on an error (a closed handle, an unknown origin,
// a position before the start or beyond what 32 bits can tell).
int32_t file_seek(uint16_t handle, int32_t offset, uint8_t origin);
// Closes every open handle (the table closes them at exit too).
void file_close_all();

// Every handle closed and no error kept, as before start-up (a program may
// run more than once in one process, as the tests do).
void reset_file_handles();

}  // namespace pc

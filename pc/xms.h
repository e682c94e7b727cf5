// Extended-memory driver stand-in: one pool of host memory handed out in
// blocks addressed by 32-bit byte offsets, reached by bounds-checked moves.
#pragma once
#include <cstdint>

namespace pc {

bool xms_present();
// Allocates a block of kb kilobytes. Returns 1 and the handle on success, 0 when refused.
int xms_alloc(int kb, uint16_t& handle);
void xms_free(uint16_t handle);

// The move structure of function 0Bh. A handle of 0 means ordinary memory,
// reached through the pointer instead of the offset.
struct XmsMove {
    uint32_t length = 0;
    uint16_t src_handle = 0;
    uint32_t src_offset = 0;
    const uint8_t* src_ptr = nullptr;
    uint16_t dst_handle = 0;
    uint32_t dst_offset = 0;
    uint8_t* dst_ptr = nullptr;
};
// Copies the bytes. Returns false (and copies nothing) when a range lies
// outside its block or a handle is unknown.
bool xms_move(const XmsMove& m);

// Set-up of the stand-in (the headless back end and tests): whether a driver
// answers and how much memory it grants. Frees every block and starts the
// handles at 1 again.
void xms_configure(bool present = true, int free_kb = 4096);

}  // namespace pc

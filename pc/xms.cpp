// Extended memory stand-in: each block is host memory, reached only through
// bounds-checked moves, so a wrong offset fails instead of corrupting memory.
#include "pc/xms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace pc {
namespace {

// A block's memory comes from calloc: the host hands out large zeroed
// blocks without touching them, so slots a run never uses cost nothing.
struct Block {
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes;
    size_t size = 0;
    uint8_t* data() const { return bytes.get(); }
};

struct XmsPool {
    bool present = true;
    int free_kb = 4096;  // what is left to grant
    uint16_t next_handle = 1;
    std::map<uint16_t, Block> blocks;
};

XmsPool& pool() {
    static XmsPool p;
    return p;
}

// Start of a range inside a block, or null when the handle is unknown or the
// range does not lie entirely inside the block.
uint8_t* block_range(uint16_t handle, uint32_t offset, uint32_t length) {
    auto it = pool().blocks.find(handle);
    if (it == pool().blocks.end()) return nullptr;
    const Block& block = it->second;
    if (uint64_t{offset} + uint64_t{length} > block.size) return nullptr;
    return block.data() + offset;
}

}  // namespace

void xms_configure(bool present, int free_kb) {
    XmsPool& p = pool();
    p.present = present;
    p.free_kb = std::max(free_kb, 0);
    p.next_handle = 1;
    p.blocks.clear();
}

bool xms_present() { return pool().present; }

int xms_alloc(int kb, uint16_t& handle) {
    XmsPool& p = pool();
    handle = 0;
    if (!p.present || kb <= 0 || kb > p.free_kb) return 0;
    // Handles count up from 1; 0 stands for ordinary memory in a move.
    uint16_t h = p.next_handle;
    while (h == 0 || p.blocks.count(h)) {
        ++h;
        if (h == p.next_handle) return 0;  // every handle in use
    }
    const size_t size = static_cast<size_t>(kb) * 1024;
    auto* bytes = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!bytes) return 0;  // the host has less memory than the pool promised
    Block& block = p.blocks[h];
    block.bytes.reset(bytes);
    block.size = size;
    p.free_kb -= kb;
    p.next_handle = static_cast<uint16_t>(h + 1);
    handle = h;
    return 1;
}

void xms_free(uint16_t handle) {
    XmsPool& p = pool();
    auto it = p.blocks.find(handle);
    if (it == p.blocks.end()) return;
    p.free_kb += static_cast<int>(it->second.size / 1024);
    p.blocks.erase(it);
}

bool xms_move(const XmsMove& m) {
    if (!pool().present) return false;
    const uint8_t* src = m.src_handle ? block_range(m.src_handle, m.src_offset, m.length) : m.src_ptr;
    uint8_t* dst = m.dst_handle ? block_range(m.dst_handle, m.dst_offset, m.length) : m.dst_ptr;
    if (!src || !dst) return false;
    if (m.length) std::memmove(dst, src, m.length);
    return true;
}

}  // namespace pc

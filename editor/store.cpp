// The extended-memory store: both source pictures and the working pictures
// of a run live in one block, reached only by block moves.
#include "editor/store.h"

#include "editor/editor_state.h"

using namespace base;
using namespace core;

namespace editor {

uint16_t XmsHandle;

namespace {

bool Held;

// Nothing held, as before start-up. A block still held is forgotten, not
// given back: the extended memory's own reset takes every block back, and
// a handle from before it may name another's block by now.
void ResetStore() {
    XmsHandle = 0;
    Held = false;
}

[[maybe_unused]] const bool store_registered = RegisterStateReset(StateGroup::Store, ResetStore);

}  // namespace

bool StoreHeld() { return Held; }

int GETXMEM() {
    if (!pc::xms_present()) return 1;
    uint16_t handle = 0;
    if (pc::xms_alloc(static_cast<int>(kStoreBytes / 1024), handle) != 1) return 2;
    XmsHandle = handle;
    Held = true;
    return 0;
}

void FREEXMEM() {
    if (!Held) return;
    pc::xms_free(XmsHandle);
    Held = false;
    XmsHandle = 0;
}

bool XMSMOVE(const pc::XmsMove& m) { return pc::xms_move(m); }

void StoreRead(uint32_t offset, uint8_t* dst, uint32_t length) {
    pc::XmsMove m;
    m.length = length;
    m.src_handle = XmsHandle;
    m.src_offset = offset;
    m.dst_ptr = dst;
    XMSMOVE(m);
}

void StoreWrite(uint32_t offset, const uint8_t* src, uint32_t length) {
    pc::XmsMove m;
    m.length = length;
    m.src_ptr = src;
    m.dst_handle = XmsHandle;
    m.dst_offset = offset;
    XMSMOVE(m);
}

Picture SlotPicture(int slot) {
    Picture picture(kPictureBytes);
    StoreRead(SlotOffset(slot), picture.data(), static_cast<uint32_t>(kPictureBytes));
    return picture;
}

}  // namespace editor

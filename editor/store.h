// The extended-memory store: both source pictures and the working pictures
// of a run live in one block, reached only by block moves.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "pc/xms.h"

namespace editor {

constexpr uint32_t kStoreBytes = 960512;
constexpr uint32_t kSlotBytes = base::kPictureBytes;
constexpr uint32_t SlotOffset(int slot) { return static_cast<uint32_t>(slot) * kSlotBytes; }
extern uint16_t XmsHandle;
bool StoreHeld();  // GETXMEM reserved the block and FREEXMEM has not given it back
int GETXMEM();     // 0 block reserved, 1 no driver, 2 refused
void FREEXMEM();
bool XMSMOVE(const pc::XmsMove& m);
// Convenience moves between the store and ordinary memory.
void StoreRead(uint32_t offset, uint8_t* dst, uint32_t length);
void StoreWrite(uint32_t offset, const uint8_t* src, uint32_t length);
// A whole picture out of a slot.
core::Picture SlotPicture(int slot);

}  // namespace editor

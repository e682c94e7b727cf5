// Built only by the layering test, which expects it to fail: the player
// cannot reach the headers of the editor's core.
#include "core/tga.h"

int ReachesTheCore() { return static_cast<int>(core::kTgaHeaderBytes); }

// The two pictures on the editing screen: loading them into the store, the
// grey display, the hidden backup page and the lines drawn over them.
#pragma once
#include <string>

#include "base/result.h"
#include "core/import.h"

namespace editor {

// 0 ok, 1 failure, with why in `reason` when given. A PNG or JPEG name is
// imported as a photo (see core/import.h), fitted to 320x200 by `fit`.
int SCREENLOAD(const char* name, int xoffset, photo::Fit fit, std::string* reason = nullptr);
// Checks and loads a picture into a store slot without showing it; a
// failure says why (see ReadPictureFile) and leaves the slot as it was.
base::Result LoadPicture(const char* name, int slot, photo::Fit fit);
void SHOWPIC(int slot, int right_half);
void XCFIRST();
void XCOPY();
void SLINE(int x1, int y1, int x2, int y2);
void XLINE(int x1, int y1, int x2, int y2);
inline int GreyLevel(int b, int g, int r) { return (b + g + r + 1) / 52; }

}  // namespace editor

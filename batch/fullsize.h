// Full-size runs: `ZENTX --render --size WxH ...`, the morph at the
// pictures' own resolution in full colour, into PNG or TGA frames, an MP4
// or WebM video or an animated GIF.
#pragma once
#include "options.h"

namespace batch {

// The run of a command line read with its `size` present. Returns the exit status.
int FullSizeRender(const RenderOptions& options);

}  // namespace batch

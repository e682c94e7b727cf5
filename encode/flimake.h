// FLI writer: the run's temporary frames collected into one animation,
// "MORPH.FLI", with one shared palette.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/picture.h"
#include "encode/encode.h"
#include "encode/histogram.h"
#include "pc/dosfs.h"

namespace encode {

// Encoders of one 64000-index picture into `out`, which holds a whole
// segment (kSegmentBytes). The result is the data length, or kNoFit when the
// output reached 64,000 bytes before a line (the caller writes a copy chunk).
constexpr int kNoFit = -1;
int ByteRunEncode(const uint8_t* frame, uint8_t* out);
int LineDeltaEncode(const uint8_t* frame, const uint8_t* prev, uint8_t* out);

// The 64000 palette indices of a picture through `table`.
void RemapPicture(const RemapTable& table, const core::Picture& picture, uint8_t* indices);

// The animation being written, from FLICINIT to FLICDONE.
struct FliWriter {
    uint8_t* seg[3] = {nullptr, nullptr, nullptr};  // current frame, output, previous frame
    pc::FilePtr file;                               // open from FLICINIT to FLICDONE
    std::string scratch;                            // where it is written until done ("" beside MORPH.FLI)
    std::string temp;                               // written under this name, renamed when done
    uint16_t frames = 0;
    Palette pal{};
    RemapTable remap{};
};

// The palette FLICINIT chooses from `hist` (consumed) and the remap table
// every picture of the animation goes through.
void FlicPalette(Histogram& hist, Palette& pal, RemapTable& remap);

// The pictures an FLI holds before its closing frame, as palette indices, and
// its palette (8-bit values, as chosen).
struct FlicPictures {
    Palette pal{};
    std::vector<std::vector<uint8_t>> pictures;  // kPicturePixels indices each
};

// Records the run block whose three segments the writer works in (grown to
// kRunBlockBytes if it is shorter).
void FLISEGMENTS(FliWriter& fli, RunBlock& block);
// A failure deletes the unfinished file; later calls then fail at once
// until the next FLICINIT.
// Chooses the palette from `hist` (consumed), creates the file and writes
// the first frame.
base::Result FLICINIT(FliWriter& fli, Histogram& hist, const core::Picture& first);
// One frame that turns the previous one into `picture`.
base::Result FLICDELTA(FliWriter& fli, const core::Picture& picture);
// The same for the palette indices already in the first segment.
base::Result FlicDeltaOfCurrent(FliWriter& fli);
// The closing frame and the header; the file takes its name.
base::Result FLICDONE(FliWriter& fli);

// The pictures of the MORPH.FLI that `sources` and the run's histogram
// (consumed) make, kept in memory instead of written: the same palette and
// the same indices, in the same order, without the closing frame.
base::Result FlicInMemory(Histogram& hist, const FlicSources& sources, FlicPictures& out);

}  // namespace encode

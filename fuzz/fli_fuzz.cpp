// The FLI reader and decoder on any bytes: the file opened and read frame
// by frame as playback reads it (shown, for odd-sized inputs, with the
// retrace waits and colour changes of the display), and the same bytes
// decoded as one frame so that every chunk type is reached without a
// sound file header. Nothing is written outside the screen.
#include <cstdint>
#include <limits>

#include "input_file.h"
#include "player/core/fli_read.h"
#include "player/core/pc_services.h"
#include "player_machine.h"

using namespace player;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartPlayerMachine();
    const int show = static_cast<int>(size & 1);
    fuzz::GuardedScreen target;
    fuzz::WriteInput("IN.FLI", data, size);
    const fuzz::InInputDir in_dir;
    PlayHeader header;
    const uint16_t handle = fli_open("IN.FLI", header);
    if (handle != 0) {
        // The ring frame too, as playback reads it.
        for (int frame = 0; frame <= header.frames; ++frame) {
            const uint32_t read_before = fli_frames_read;
            const int whole = fli_read_frame("IN.FLI", handle, target.screen, show);
            fuzz::Expect(whole == 0 || whole == 1, "a frame read neither whole nor failed");
            fuzz::Expect(fli_frames_read == read_before + static_cast<uint32_t>(whole),
                         "frames counted that were not read whole");
            target.ExpectGuardsKept();
            if (!whole) break;
        }
        file_close(handle);
    }
    fuzz::GuardedScreen one;
    if (size <= std::numeric_limits<uint32_t>::max()) {
        const int whole = fli_decode_frame(one.screen, data, static_cast<uint32_t>(size), 0);
        fuzz::Expect(whole == 0 || whole == 1, "a frame decoded neither whole nor failed");
        one.ExpectGuardsKept();
    }
    return 0;
}

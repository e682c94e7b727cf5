// The GIF loader on any bytes, onto a screen of its own: nothing is written
// outside its pixels or colours, and a load that fails has said so in a
// report box.
#include <cstdint>

#include "input_file.h"
#include "player/core/gif_load.h"
#include "player_machine.h"

using namespace player;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartPlayerMachine();
    fuzz::WriteInput("IN.GIF", data, size);
    const fuzz::InInputDir in_dir;
    fuzz::GuardedScreen target;
    fuzz::reports = 0;
    const int loaded = gif_load("IN.GIF", target.screen);
    fuzz::Expect(loaded == 0 || loaded == 1, "a load neither done nor failed");
    if (loaded == 0) fuzz::Expect(fuzz::reports > 0, "a failed load said nothing");
    target.ExpectGuardsKept();
    return 0;
}

// The script tokenizer and interpreter on any text: checked and run with
// the shows recorded, not played. A show comes only in the run, for a file
// that exists; after a key stops a show (here the 50th) none follows; and
// every script ends, which the fuzzer's time limit holds it to.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "input_file.h"
#include "pc/dosfs.h"
#include "player/core/pc_services.h"
#include "player/core/playback.h"
#include "player/core/player_hooks.h"
#include "player/core/script.h"
#include "player_machine.h"

using namespace player;

namespace {

constexpr int kShowsBeforeKey = 50;
int shows = 0;

int RecordShow(const char* name, int, int, int, int, int, int) {
    fuzz::Expect(!check_pass, "a show during the check");
    fuzz::Expect(!script_abort, "a show after a key stopped the script");
    fuzz::Expect(pc::dos_exists(name), "a show of a file that does not exist");
    if (++shows == kShowsBeforeKey) script_abort = 1;
    return 1;
}

// Files a script may name: an animation, a picture, something neither, and
// a script that links back to the one under test.
void WriteNamedFiles() {
    static bool written = false;
    if (written) return;
    written = true;
    const std::string link_back = "A.FLI -S 3\nB.GIF -P 2\nLINK S.TXT\n";
    fuzz::WriteInput("A.FLI", nullptr, 0);
    fuzz::WriteInput("B.GIF", nullptr, 0);
    fuzz::WriteInput("C.TGA", nullptr, 0);
    fuzz::WriteInput("L.TXT", reinterpret_cast<const uint8_t*>(link_back.data()), link_back.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A name with a directory or a drive reaches the host's file system:
    // the fuzzer would learn its file names and spend its time listing
    // large directories to match them without regard to case. Names are
    // the DOS layer's work, tested on its own; such inputs are not kept.
    if (std::any_of(data, data + size, [](uint8_t c) { return c == '\\' || c == '/' || c == ':'; }))
        return -1;
    fuzz::StartPlayerMachine();
    WriteNamedFiles();
    fuzz::WriteInput("S.TXT", data, size);
    const fuzz::InInputDir in_dir;
    // Only the script's state: the machine stays as it was started.
    reset_script_state();
    script_abort = 0;
    PlayerHooks recording = player_hooks();
    recording.script_show = RecordShow;
    const PlayerHooksInstalled hooks(recording);
    shows = 0;
    std::array<char, kCommandNameSize> name{};
    const std::string script = "S.TXT";
    script.copy(name.data(), script.size());
    fuzz::Expect(script_run(name) == 0, "script_run gave other than 0");
    fuzz::Expect(shows <= kShowsBeforeKey, "shows went on after the key");
    reset_script_state();
    return 0;
}

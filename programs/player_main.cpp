#include <cstdio>
#include <cstring>

#include "player/core/files.h"
#include "player/core/fli_read.h"
#include "player/core/startup.h"
#include "player/ui/colours.h"
#include "player/ui/message.h"

namespace {

void PrintUsage(std::FILE* out) {
    std::fputs(
        "Usage:  player [name]\n"
        "        player --check name.FLI\n"
        "  name.FLI   an animation, name.GIF a picture, any other name a script:\n"
        "             this version cannot play them yet and leaves at once\n"
        "Without a name the player shows its 320x200 screen; Escape or q leaves.\n"
        "Alt+Enter toggles full screen, Ctrl+F12 saves a screenshot.\n"
        "--check decodes every frame of an animation without a display and prints\n"
        "one line: its frames, size and speed and \"ok\", or the first problem.\n"
        "Exit status 0 when it is sound, 1 otherwise.\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    // The check needs no display, so it is done before one is opened.
    if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
        if (argc != 3) {
            std::fputs("player: --check takes the name of one FLI file (player --help shows the usage)\n",
                       stderr);
            return 1;
        }
        return fli_check(argv[2]);
    }
    // The interface lies above the core: the program hands its part in.
    choose_interface_colours = choose_ui_colours;
    report_box = message_box;
    return player_main(argc, argv);
}

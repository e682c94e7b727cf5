#include <cstdio>
#include <cstring>

#include "player/core/files.h"
#include "player/core/fli_read.h"
#include "player/core/playback.h"
#include "player/core/startup.h"
#include "player/ui/colours.h"
#include "player/ui/commands.h"
#include "player/ui/message.h"
#include "player/ui/show.h"

namespace {

void PrintUsage(std::FILE* out) {
    std::fputs(
        "Usage:  player [name]\n"
        "        player --check name.FLI\n"
        "  name.FLI   an animation, played over and over until a key or the right button\n"
        "  name.GIF   a picture, shown for five seconds or until a key\n"
        "  any other  a script of animations and pictures\n"
        "Without a name the player shows its menu bar and control strip: FILE loads an\n"
        "animation, a picture or a script; Enter plays, the arrows step, space hides the\n"
        "interface, p and f open the menus and q quits.\n"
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
    active_panel = &control_strip;
    hide_interface = ui_hide;
    show_interface = ui_show;
    interactive_player = interactive_loop;
    return player_main(argc, argv);
}

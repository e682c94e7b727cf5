#include <cstdio>
#include <string>
#include <string_view>

#include "pc/leave.h"
#include "player/core/fli_read.h"
#include "player/core/pc_services.h"
#include "player/core/playback.h"
#include "player/core/player_hooks.h"
#include "player/core/startup.h"
#include "player/ui/commands.h"
#include "player/ui/widget.h"

namespace {

// A command line the player cannot take: said on standard error, nothing
// of the machine touched.
constexpr int kUsageError = 2;

void PrintUsage(std::FILE* out) {
    std::fputs("Zentix " ZENTIX_VERSION
               ": plays FLI animations, shows GIF pictures and runs shows.\n"
               "Usage:  player [name]\n"
               "        player -- name\n"
               "        player --check name.FLI\n"
               "        player --help | --version\n"
               "  name.FLI   an animation, played over and over until a key or the right button\n"
               "  name.GIF   a picture, shown for five seconds or until a key\n"
               "  any other  a script of animations and pictures\n"
               "After -- the name is a name, even one that starts with -.\n"
               "Without a name the player shows its menu bar and control strip: FILE loads an\n"
               "animation, a picture or a script; Enter plays, the arrows step, space hides the\n"
               "interface, p and f open the menus and q quits.\n"
               "Alt+Enter toggles full screen, Ctrl+F12 saves a screenshot.\n"
               "--check decodes every frame of an animation without a display and prints\n"
               "one line: its frames, size and speed and \"ok\", or the first problem.\n"
               "Exit status: 0 when what was named was shown (or is sound, with --check),\n"
               "1 when it could not be (one line on standard error says why), 2 for a wrong\n"
               "command line.\n",
               out);
}

int UsageError(const std::string& line) {
    std::fprintf(stderr, "player: %s (player --help shows the usage)\n", line.c_str());
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("player (Zentix) %s\n", ZENTIX_VERSION);
        return 0;
    }
    // The check needs no display, so it is done before one is opened.
    if (first == "--check") {
        if (argc != 3) return UsageError("--check takes the name of one FLI file");
        return player::fli_check(argv[2]);
    }
    if (first == "--") {
        // The name after it is a name, whatever it starts with.
        argv[1] = argv[0];
        ++argv;
        --argc;
    } else if (first.size() > 1 && first[0] == '-') {
        // Taken as a script it would open a window only to say it cannot
        // be found.
        const int status = UsageError("unknown option " + std::string(first));
        PrintUsage(stderr);
        return status;
    }
    // The interface lies above the core: the program hands its part in.
    player::install_player_hooks(player::interface_hooks());
    player::active_panel = &player::control_strip;
    // Ended through the layer: after a lost display no exit handler may
    // reach for the dead connection.
    pc::end_process(player::player_main(argc, argv));
}

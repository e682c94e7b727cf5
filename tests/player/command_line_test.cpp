// The player's own options, run as the program itself without a window
// system: whatever is answered from the command line alone is answered
// without a window (one would fail at once here, with its own two lines
// and status 1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace {

constexpr const char* kProgram = PLAYER_PROGRAM;
const std::string kHelpHint = " (player --help shows the usage)";

struct Outputs {
    int status = -1;
    std::string out, err;
};

Outputs RunPlayer(std::vector<std::string> args) {
    args.insert(args.begin(), kProgram);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    Outputs r;
    // The child writes on the descriptor the capture has taken over.
    testing::internal::CaptureStdout();
    const support::ChildEnd end = support::RunChild(kProgram, args);
    r.out = testing::internal::GetCapturedStdout();
    r.status = end.exited ? end.code : -1;
    r.err = end.err;
    return r;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

class PlayerCommandLine : public support::ScratchDirTest {};

TEST_F(PlayerCommandLine, OptionsAreAnsweredOrRefusedWithoutAWindow) {
    const std::string usage = RunPlayer({"--help"}).out;
    // The first line says the version --version says, the project's.
    const std::string first = std::string("Zentix ") + ZENTIX_VERSION +
                              ": plays FLI animations, shows GIF pictures and runs shows.\n";
    ASSERT_EQ(usage.rfind(first + "Usage:  player [name]\n", 0), 0u) << usage;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // its first line; only the display's refusal has a second
        std::string err;  // its first line; a usage error is followed by the usage
        bool usage_follows;
    };
    const Case cases[] = {
        {{"--version"}, 0, std::string("player (Zentix) ") + ZENTIX_VERSION + "\n", "", false},
        {{"--bogus"}, 2, "", "player: unknown option --bogus" + kHelpHint + "\n", true},
        {{"--chek", "x.fli"}, 2, "", "player: unknown option --chek" + kHelpHint + "\n", true},
        {{"--version=2"}, 2, "", "player: unknown option --version=2" + kHelpHint + "\n", true},
        // Without "--" a name that starts with '-' is an option.
        {{"-x.fli"}, 2, "", "player: unknown option -x.fli" + kHelpHint + "\n", true},
        {{"--check"}, 2, "", "player: --check takes the name of one FLI file" + kHelpHint + "\n", false},
        {{"--check", "A.FLI", "B.FLI"},
         2,
         "",
         "player: --check takes the name of one FLI file" + kHelpHint + "\n",
         false},
        {{"--check", "NONE.FLI"}, 1, "Cannot open NONE.FLI: No such file or directory\n", "", false},
        // After "--" the name is a name, whatever it looks like: here it
        // goes as far as the display.
        {{"--", "--version"}, 1, "Not a VGA/MCGA display, sorry\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outputs r = RunPlayer(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(FirstLine(r.out), c.out);
        if (c.out.rfind("Not a VGA", 0) != 0) {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_EQ(r.err, c.usage_follows ? c.err + usage : c.err);
    }
}

}  // namespace

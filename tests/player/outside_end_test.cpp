// The player ended from outside, the whole program run on the headless back
// end: a lost display and SIGTERM or SIGHUP take the one way out with their
// own status, SIGINT changes nothing. And the window's caption names the
// file on show.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "encode/gifmake.h"
#include "interactive_fixture.h"
#include "pc/display.h"
#include "pc/leave.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"

using namespace encode;
using namespace player;

namespace {

using namespace interactive_test;

// The exact text on stderr when the display is lost; the other ways out must print nothing.
constexpr const char* kLost = "player: lost the connection to the display\n";

// What one whole run of the player left: its exit status, everything it wrote to stderr and the
// captions it showed.
struct PlayerRun {
    int status = -1;
    std::string err;
    std::vector<std::string> captions;  // as the window showed them, each change once
};

int boxes_seen = 0;
// Counts each box the program tried to show and answers 1; every way out is expected to show none.
int count_box(char**) { return ++boxes_seen, 1; }

class PlayerOutside : public support::ScratchDirTest {
  protected:
    // Each test's files: SHOW.FLI with 4 frames at speed 5, and SUB/OTHER.FLI with 2 frames at
    // speed 2 one directory down.
    void SetUp() override {
        ScratchDirTest::SetUp();
        write_animation(dir() / "SHOW.FLI", 4, 5);
        fs::create_directories(dir() / "SUB");
        write_animation(dir() / "SUB" / "OTHER.FLI", 2, 2);
    }
    void TearDown() override {
        hl::on_pump({});
        reset_player_state();
        hl::disable();
        // Puts the three signals back to their default actions, so no handler set during a run
        // outlasts the test.
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) std::signal(sig, SIG_DFL);
        ScratchDirTest::TearDown();
    }
    // The whole player on `args`, the script queued by `script`.
    static PlayerRun run(std::vector<std::string> args, void (*script)()) {
        hl::enable();
        reset_player_state();
        boxes_seen = 0;
        PlayerHooks counting;
        counting.report_box = count_box;
        // The counting hooks stay installed for the whole of the run.
        const PlayerHooksInstalled hooks(counting);
        PlayerRun r;
        // Runs at each pump and appends the caption only when it differs from the last one kept,
        // so a caption held over many pumps is recorded once.
        hl::on_pump([&r] {
            const std::string now = hl::window_caption();
            if (r.captions.empty() || r.captions.back() != now) r.captions.push_back(now);
        });
        // The script queues its events before the player starts; the headless back end hands them
        // over as the program pumps.
        script();
        args.insert(args.begin(), "player");
        std::vector<char*> argv;
        // The pointers point into the strings held by `args`, which live until after player_main
        // returns; the list ends with a null, like a C main's argv.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        r.status = player_main(static_cast<int>(args.size()), argv.data());
        r.err = ::testing::internal::GetCapturedStderr();
        // Cleared before returning because the callback holds a reference to the local `r`.
        hl::on_pump({});
        return r;
    }
};

TEST_F(PlayerOutside, EachEndFromOutsideTakesTheWayOutWithItsStatus) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        void (*script)();
        int status;
        const char* err;
    };
    // The expected statuses 143 and 129 are 128 plus the signal numbers of SIGTERM (15) and SIGHUP
    // (1).
    const Case cases[] = {
        {"the display lost while an animation plays",
         {"SHOW.FLI"},
         [] {
             hl::wait(300);
             hl::lose_display();
         },
         1,
         kLost},
        {"the display lost while the player waits",
         {},
         [] {
             hl::wait(300);
             hl::lose_display();
         },
         1,
         kLost},
        {"SIGTERM while an animation plays",
         {"SHOW.FLI"},
         [] {
             hl::wait(300);
             hl::send_signal(SIGTERM);
         },
         143,
         ""},
        {"SIGHUP while the player waits",
         {},
         [] {
             hl::wait(300);
             hl::send_signal(SIGHUP);
         },
         129,
         ""},
        {"SIGINT goes unheeded; a key stops the show",
         {"SHOW.FLI"},
         [] {
             hl::wait(300);
             hl::send_signal(SIGINT);
             hl::wait(300);
             hl::key(pc::kKeyEscape);
         },
         0,
         ""},
    };
    for (const Case& c : cases) {
        const PlayerRun r = run(c.args, c.script);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;  // it ended on the last event, not before
        EXPECT_EQ(boxes_seen, 0) << c.what;
        // The way out put the machine back.
        EXPECT_FALSE(pc::display_is_open()) << c.what;
        EXPECT_EQ(current_video_mode(), kTextMode) << c.what;
        EXPECT_EQ(fs::current_path(), dir()) << c.what;
    }
}

TEST_F(PlayerOutside, TheCaptionNamesTheFileOnShowAsGivenWithoutItsDirectories) {
    // A script of two shows, the second named with a backslash and a subdirectory; its last line
    // passes on into the interactive player.
    const std::string script = "show.fli -L 1\nsub\\other.fli -L 1\nEXITTOPLAYER\n";
    support::WriteFile(dir() / "SHOW.TXT", std::vector<uint8_t>(script.begin(), script.end()));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {"an animation", {"SUB/OTHER.FLI"}, {"player - OTHER.FLI"}},
        {"no name", {}, {"player"}},
        {"a script that goes on into the player",
         {"SHOW.TXT"},
         {"player - SHOW.FLI", "player - OTHER.FLI", "player"}},
    };
    for (const Case& c : cases) {
        // Two seconds, then Escape, which ends whatever is on show at that point.
        const PlayerRun r = run(c.args, [] {
            hl::wait(2000);
            hl::key(pc::kKeyEscape);
        });
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.captions, c.captions) << c.what;
    }
}

// Runs on the Interactive fixture, so boxes are recorded in boxes_shown and the machine is already
// in mode 13h.
class InteractiveCaption : public Interactive {};

TEST_F(InteractiveCaption, LoadingAndResettingChangeTheCaption) {
    Palette pal{};
    // A picture filled entirely with colour 7.
    support::WriteFile(dir() / "PIC.GIF", EncodeGif(pal, std::vector<uint8_t>(kScreenBytes, 7).data()));
    write_animation(dir() / "ANIM.FLI", 3, 5);
    EXPECT_EQ(hl::window_caption(), "player");
    ASSERT_EQ(load_fli_named("ANIM.FLI"), 1);
    EXPECT_EQ(hl::window_caption(), "player - ANIM.FLI");
    ASSERT_EQ(load_gif_named("PIC.GIF"), 1);
    EXPECT_EQ(hl::window_caption(), "player - PIC.GIF");
    // Queued ahead of the load, so the box about the missing file has an Enter to take.
    hl::key(pc::kKeyEnter);  // for the box that says it is missing
    EXPECT_EQ(load_fli_named("MISSING.FLI"), 0);
    EXPECT_EQ(boxes_shown.size(), 1u);
    // A failed load leaves the bare caption, not the name of the animation loaded before it.
    EXPECT_EQ(hl::window_caption(), "player") << "nothing on show";
    ASSERT_EQ(load_fli_named("ANIM.FLI"), 1);
    // A reset takes the file name off the caption too.
    player_reset();
    EXPECT_EQ(hl::window_caption(), "player");
}

}  // namespace

// The interactive loop in the whole program, started without a name on the
// headless back end: events routed to the menu bar, the control strip, the
// right button and the keys; loading through the FILE menu and the file
// selector; the quit question both ways; a closed window leaving from a
// pull-down or a dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "interactive_fixture.h"
#include "pc/clock.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"

using namespace player;

namespace interactive_test {
namespace {

// What a run of the program showed.
struct Seen {
    int status = -1;
    int frame_at_quit = -1;  // on show when the quit question first came up
    int questions = 0;       // quit questions asked
    bool hidden = false;     // the interface was off with the strip the panel and no box up
    bool strip_at_start = false;
    bool cleared_at_start = false;
};

class Loop : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        fresh();
        write_animation(dir() / "ANIM.FLI", 6, 5);
    }
    void TearDown() override {
        hl::on_pump({});
        reset_player_state();
        hl::disable();
        ScratchDirTest::TearDown();
    }
    // The machine afresh and the control strip the panel, as the program's
    // main leaves it.
    static void fresh(const hl::Options& options = {}) {
        hl::enable(options);
        reset_player_state();
        active_panel = &control_strip;
    }
    // As the program's main hands the interface in.
    const PlayerHooksInstalled hooks{interface_hooks()};
    // Runs the program without a name on the scripted input.
    Seen run(const std::function<void()>& script) {
        Seen r;
        uint8_t* last_box = nullptr;
        bool first = true;
        hl::on_pump([&] {
            if (vga_screen.pixels == nullptr) return;
            if (first && ui_show_count == 1) {
                first = false;
                r.strip_at_start = at(0, 183) == ui_edge && at(319, 199) == ui_edge && at(319, 7) == ui_edge;
                r.cleared_at_start =
                    std::all_of(vga_screen.pixels + 8 * kScreenWidth, vga_screen.pixels + 183 * kScreenWidth,
                                [](uint8_t p) { return p == 0; });
            }
            if (box_under != nullptr && box_under != last_box && box_rect.x1 - box_rect.x0 == 136) {
                if (r.questions++ == 0) r.frame_at_quit = frame_on_show();
            }
            last_box = box_under;
            if (ui_show_count <= 0 && box_under == nullptr && active_panel == &control_strip) r.hidden = true;
        });
        // The pointer to the top-left corner, where the device's count and
        // the player's meet, and back onto the picture.
        hl::move(0, 0);
        hl::move(160, 100);
        script();
        std::string name = "player";
        char* argv[] = {name.data(), nullptr};
        r.status = player_main(1, argv);
        hl::on_pump({});
        return r;
    }
    static int at(int x, int y) { return vga_screen.pixels[y * kScreenWidth + x]; }
};

// FILE's pull-down by its letter, "Fli Load..." by its, and the name typed
// into the file selector.
void load_by_keys() { hl::type("ffanim\r"); }
void quit() { hl::type("qy"); }

TEST_F(Loop, EachEventGoesToTheBarTheStripTheRightButtonOrTheKeys) {
    struct Case {
        const char* what;
        std::function<void()> script;
        int frame_at_quit;
        bool hidden;
    };
    const Case cases[] = {
        {"nothing loaded", [] { quit(); }, 0, false},
        {"loaded through FILE by letters",
         [] {
             load_by_keys();
             quit();
         },
         1, false},
        {"a click on the strip's last-frame button",
         [] {
             load_by_keys();
             hl::click(144, 191);
             quit();
         },
         6, false},
        {"the right button on the picture hides the interface; the click after it does nothing else",
         [] {
             load_by_keys();
             hl::click(160, 100, 2);
             hl::click(144, 191);
             quit();
         },
         1, true},
        {"the right button on the strip runs nothing",
         [] {
             load_by_keys();
             hl::click(144, 191, 2);
             quit();
         },
         1, false},
        {"space hides the interface; the key after it does nothing else",
         [] {
             load_by_keys();
             hl::key(pc::kKeySpace);
             hl::key(pc::kKeyRight);
             quit();
         },
         1, true},
        {"the Right arrow twice, the Left arrow once",
         [] {
             load_by_keys();
             hl::key(pc::kKeyRight);
             hl::key(pc::kKeyRight);
             hl::key(pc::kKeyLeft);
             quit();
         },
         2, false},
        {"the Down arrow reaches the strip's last-frame button",
         [] {
             load_by_keys();
             hl::key(pc::kKeyDown);
             quit();
         },
         6, false},
        {"pointing at FILE and clicking Fli Load... loads again from the first frame",
         [] {
             load_by_keys();
             hl::key(pc::kKeyRight);
             hl::move(100, 3);
             hl::move(101, 3);
             hl::move(110, 12);
             hl::click(110, 12);
             hl::type("\r");  // the File field keeps the name
             quit();
         },
         1, false},
        {"pointing at the bar and away again does nothing",
         [] {
             load_by_keys();
             hl::key(pc::kKeyRight);
             hl::move(100, 3);
             hl::move(101, 3);
             hl::move(101, 100);
             hl::click(144, 191);  // then the strip as usual
             quit();
         },
         6, false},
    };
    for (const Case& c : cases) {
        fresh();
        const Seen r = run(c.script);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_TRUE(r.strip_at_start) << c.what;
        EXPECT_TRUE(r.cleared_at_start) << c.what;
        EXPECT_EQ(r.frame_at_quit, c.frame_at_quit) << c.what;
        EXPECT_EQ(r.hidden, c.hidden) << c.what;
        EXPECT_EQ(r.questions, 1) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what << ": every event was used";
    }
}

TEST_F(Loop, TheQuitQuestionAnsweredNoGoesBackToTheLoop) {
    struct Case {
        const char* what;
        std::function<void()> script;
        int questions;
    };
    const Case cases[] = {
        {"q, no; Q, yes", [] { hl::type("qnQy"); }, 2},
        {"PLAYER's QUIT by the mouse, no; by letters, yes",
         [] {
             hl::move(20, 3);
             hl::move(21, 3);
             hl::move(20, 28);
             hl::click(20, 28);
             hl::type("n");
             hl::type("pqy");
         },
         2},
        {"a right click answers no",
         [] {
             hl::type("q");
             hl::click(10, 10, 2);
             hl::type("qy");
         },
         2},
    };
    for (const Case& c : cases) {
        fresh();
        const Seen r = run(c.script);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.questions, c.questions) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;
    }
}

TEST_F(Loop, AClosedWindowLeavesAtOnceFromAPullDownOrADialog) {
    struct Case {
        const char* what;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"FILE's pull-down open by its letter",
         [] {
             hl::type("f");
             hl::wait(50);
             hl::close_window();
         }},
        {"FILE's pull-down open by pointing",
         [] {
             hl::move(100, 3);
             hl::move(101, 3);
             hl::wait(50);
             hl::close_window();
         }},
        {"the file selector",
         [] {
             hl::type("ff");
             hl::wait(50);
             hl::close_window();
         }},
        {"the about box",
         [] {
             hl::type("pa");
             hl::wait(50);
             hl::close_window();
         }},
        {"the quit question",
         [] {
             hl::type("q");
             hl::wait(50);
             hl::close_window();
         }},
    };
    for (const Case& c : cases) {
        fresh();
        const Seen r = run(c.script);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;
        EXPECT_EQ(vga_screen.pixels, nullptr) << c.what << ": the display is closed";
    }
}

TEST_F(Loop, WithoutAMouseTheKeyboardDoesEverything) {
    fresh({.mouse = false});
    const Seen r = run([] {
        hl::type("x");  // acknowledges the notice that there is no mouse
        load_by_keys();
        hl::key(pc::kKeyRight);
        hl::key(pc::kKeyRight);
        hl::key(pc::kKeyUp);
        hl::key(pc::kKeyDown);
        hl::key(pc::kKeyLeft);
        quit();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.frame_at_quit, 5);
    EXPECT_EQ(r.questions, 1);
    EXPECT_EQ(hl::pending(), 0u);
}

TEST_F(Loop, WaitingInTheLoopAndInAQuestionTheProgramWakesAtMostTwentyTimesASecond) {
    std::vector<uint64_t> pumps;
    hl::on_pump([&] { pumps.push_back(pc::now_us()); });
    hl::wait(5000);
    hl::type("q");
    hl::wait(5000);
    hl::type("y");
    std::string name = "player";
    char* argv[] = {name.data(), nullptr};
    EXPECT_EQ(player_main(1, argv), 0);
    hl::on_pump({});
    ASSERT_FALSE(pumps.empty());
    const uint64_t start = pumps.front();
    // Three quiet seconds of each: the strip with nothing loaded, then the quit question.
    for (const uint64_t from : {start + 2000000, start + 7000000}) {
        const auto n = std::count_if(pumps.begin(), pumps.end(),
                                     [&](uint64_t t) { return t >= from && t < from + 3000000; });
        EXPECT_LE(n, 60) << "from " << from;
        EXPECT_GE(n, 15) << "from " << from;  // yet it looks often enough to take a signal
    }
    EXPECT_GE(pumps.back() - start, 10000000u);
}

}  // namespace
}  // namespace interactive_test

// Ends from outside through the headless back end: a lost display and a
// signal's request each take the program's way out from a poll; the
// window's caption is kept apart from the screenshots' base name.
#include "pc/leave.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "pc/display.h"
#include "pc/headless.h"
#include "pc/input.h"

namespace {

namespace hl = pc::headless;

// What the test's way out saw; it throws, as a program's does.
struct WayOut {
    pc::OutsideEnd end;
};
// Calls of the handler, reset before each run so that a count of 1 means exactly one way out.
int ways_out = 0;
// Installed as the outside-end handler. Throwing unwinds out of the library call that met the end,
// here kb_read, where end_of_wait catches it.
void leave(const pc::OutsideEnd& end) {
    ++ways_out;
    throw WayOut{end};
}

class Outside : public ::testing::Test {
  protected:
    void SetUp() override {
        hl::enable();
        ways_out = 0;
        pc::set_outside_end_handler(leave);
        std::string why;
        ASSERT_TRUE(pc::display_open(320, 200, 1, "test", why)) << why;
    }
    // catch_end_signals changes how SIGTERM and SIGHUP are handled, and putting the defaults back
    // keeps that from outlasting the test.
    void TearDown() override {
        hl::disable();
        for (int sig : {SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    }
    // The end the next wait for a key runs into.
    static pc::OutsideEnd end_of_wait() {
        // kb_read would wait for a key, and the way out is expected to throw before any key
        // arrives. If the call returns instead, the test fails and an empty end is given back.
        try {
            pc::kb_read();
        } catch (const WayOut& out) {
            return out.end;
        }
        ADD_FAILURE() << "the wait ended without a way out";
        return {};
    }
};

// The key ahead of the loss is read as usual, and display_lost stays false until a poll reaches
// the loss. The key behind it stays pending.
TEST_F(Outside, ALostDisplayTakesTheWayOutFromThePollThatMeetsIt) {
    hl::key(0x1E61);
    hl::lose_display();
    hl::key(0x011B);  // never reached
    EXPECT_EQ(pc::kb_read(), 0x1E61);
    EXPECT_FALSE(pc::display_lost());
    const pc::OutsideEnd end = end_of_wait();
    EXPECT_EQ(end.cause, pc::OutsideCause::DisplayLost);
    EXPECT_EQ(pc::exit_status(end), 1);
    EXPECT_TRUE(pc::display_lost());
    EXPECT_EQ(ways_out, 1);
    EXPECT_EQ(hl::pending(), 1u);
    pc::display_close();  // the way out closes as usual; nothing is left to do
    EXPECT_FALSE(pc::display_is_open());
}

TEST_F(Outside, AnEndSignalIsOnlyMarkedAndTakenAtTheNextPoll) {
    struct Case {
        int sig;
        int status;
    };
    // Each run re-enables and reopens. The expected status is 128 plus the signal number: 143 for
    // SIGTERM, 129 for SIGHUP.
    for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
        hl::enable();
        ways_out = 0;
        pc::set_outside_end_handler(leave);
        std::string why;
        ASSERT_TRUE(pc::display_open(320, 200, 1, "test", why)) << why;
        pc::catch_end_signals();
        std::raise(c.sig);  // would end the test program without the catch
        EXPECT_EQ(ways_out, 0) << c.sig;
        const pc::OutsideEnd end = end_of_wait();
        EXPECT_EQ(end.cause, pc::OutsideCause::Signal) << c.sig;
        EXPECT_EQ(end.signal, c.sig);
        EXPECT_EQ(pc::exit_status(end), c.status);
        EXPECT_EQ(ways_out, 1) << c.sig;
        EXPECT_FALSE(pc::display_lost());
        EXPECT_TRUE(pc::display_is_open()) << "the window is left for the way out to close";
    }
}

// After the first end, a raised SIGHUP starts no second way out, and keys still reach later reads.
TEST_F(Outside, ASecondSignalDuringTheWayOutChangesNothing) {
    pc::catch_end_signals();
    hl::wait(50);
    hl::send_signal(SIGTERM);
    EXPECT_EQ(end_of_wait().signal, SIGTERM);
    std::raise(SIGHUP);
    hl::key(0x011B);
    EXPECT_EQ(pc::kb_read(), 0x011B);  // the way out's own waits go on
    EXPECT_EQ(ways_out, 1);
}

// The caption is the program name, then " - " and each file's name after its last '/', '\\' or
// drive colon, joined by spaces. With no files it is the program name alone.
TEST(WindowCaption, NamesTheProgramAndTheFilesWithoutTheirDirectories) {
    struct Case {
        const char* program;
        std::initializer_list<std::string_view> files;
        const char* caption;
    };
    const Case cases[] = {
        {"player", {}, "player"},
        {"player", {"MORPH.FLI"}, "player - MORPH.FLI"},
        {"player", {"shows/demo.fli"}, "player - demo.fli"},
        {"player", {"C:\\SHOWS\\DEMO.GIF"}, "player - DEMO.GIF"},
        {"player", {"C:DEMO.GIF"}, "player - DEMO.GIF"},
        {"ZENTX", {"FIRST.TGA", "/tmp/faces/SECOND.TGA"}, "ZENTX - FIRST.TGA SECOND.TGA"},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::window_caption_for(c.program, c.files), c.caption);
}

// The screenshot takes its base name from the title passed to display_open, lowercased with a
// number as in zentx001.png, and not from the caption. An empty caption makes the window show that
// title.
TEST(WindowCaption, TheWindowShowsItWhileScreenshotsKeepTheTitle) {
    hl::enable();
    std::string why;
    pc::set_window_caption("Z - FIRST.TGA");
    ASSERT_TRUE(pc::display_open(320, 200, 1, "zentx", why)) << why;
    EXPECT_EQ(hl::window_caption(), "Z - FIRST.TGA") << "the window opens with it";
    pc::set_window_caption("Z - SECOND.TGA");
    EXPECT_EQ(hl::window_caption(), "Z - SECOND.TGA");
    pc::display_close();
    ASSERT_TRUE(pc::display_open(320, 200, 1, "zentx", why)) << why;
    EXPECT_EQ(hl::window_caption(), "Z - SECOND.TGA") << "it outlasts a new screen";
    hl::host_key(SDL_SCANCODE_F12, KMOD_LCTRL);
    hl::key(0x011B);
    EXPECT_EQ(pc::kb_read(), 0x011B);
    const std::string shot = pc::last_screenshot();
    EXPECT_EQ(shot.substr(shot.find_last_of('/') + 1), "zentx001.png");
    std::remove(shot.c_str());
    pc::set_window_caption("");
    EXPECT_EQ(hl::window_caption(), "zentx") << "without one the title shows";
    EXPECT_EQ(pc::window_caption(), "zentx");
    hl::disable();
}

}  // namespace

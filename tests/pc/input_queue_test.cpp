// One poll's worth of waiting input: the rule both back ends split their
// queues with, and the buttons a program sees through each back end.
#include "pc/input_queue.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "pc/display.h"
#include "pc/headless.h"
#include "pc/input.h"

namespace {

namespace hl = pc::headless;
using pc::InputKind;
using pc::QueuedInput;

// Kinds that carry no buttons. Down and Up give the second member a button mask with one bit per
// button, so Down(3) is two buttons changing in a single event.
constexpr QueuedInput kMove{InputKind::Motion}, kKey{InputKind::Key}, kClose{InputKind::Close},
    kQuiet{InputKind::Quiet};
constexpr QueuedInput Down(int buttons) { return {InputKind::ButtonDown, buttons}; }
constexpr QueuedInput Up(int buttons) { return {InputKind::ButtonUp, buttons}; }

// The lengths of the polls a queue is split into, in order.
std::vector<size_t> Polls(const std::vector<QueuedInput>& queue) {
    // Asks events_for_one_poll how many leading events the next poll takes, records that count,
    // drops those events and asks again about the rest. For {Down(1), Down(2), Up(2), Up(1)} it
    // records 2 for the presses, then 2 for the releases, and stops when nothing is left.
    std::vector<size_t> polls;
    std::span<const QueuedInput> rest(queue);
    while (!rest.empty()) {
        const size_t n = pc::events_for_one_poll(rest);
        polls.push_back(n);
        // A count of zero would never shrink the rest, and one past its end would make subspan
        // invalid. Either is recorded and ends the walk, so the comparison with the expected
        // lengths fails.
        if (n == 0 || n > rest.size()) break;  // wrong, and seen as wrong, without looping for ever
        rest = rest.subspan(n);
    }
    return polls;
}

// Read across the cases, presses of different buttons share a poll even with motion or quiet
// events between them, and so do releases. A key, a close request, a change of direction, a button
// already in the mask or a press after a release starts a new poll. Motion and quiet events after
// the last change are not pulled into it, while quiet events join whatever follows them.
TEST(PollRule, SplitsAQueueIntoWhatADriverWouldReport) {
    struct Case {
        const char* what;
        std::vector<QueuedInput> queue;
        std::vector<size_t> polls;
    };
    const Case cases[] = {
        {"nothing waiting", {}, {}},
        {"both pressed together", {Down(1), Down(2)}, {2}},
        {"both released together", {Up(1), Up(2)}, {2}},
        {"both pressed, then both released", {Down(1), Down(2), Up(2), Up(1)}, {2, 2}},
        {"a quick click", {Down(1), Up(1)}, {1, 1}},
        {"press left, release left, press right", {Down(1), Up(1), Down(2)}, {1, 1, 1}},
        {"one let go as the other goes down", {Up(1), Down(2)}, {1, 1}},
        {"motion between the presses", {Down(1), kMove, kMove, Down(2)}, {4}},
        {"motion before a press", {kMove, kMove, Down(1)}, {1, 1, 1}},
        {"motion after a press", {Down(1), kMove, kMove}, {1, 1, 1}},
        {"motion after both pressed", {Down(1), kMove, Down(2), kMove}, {3, 1}},
        {"a drag", {kMove, Down(1), kMove, kMove, Up(1), kMove}, {1, 1, 1, 1, 1, 1}},
        {"a key between the presses", {Down(1), kKey, Down(2)}, {1, 1, 1}},
        {"a close request between the presses", {Down(1), kClose, Down(2)}, {1, 1, 1}},
        {"keys", {kKey, kKey, kKey}, {1, 1, 1}},
        {"a key among motion", {kMove, kKey, kMove}, {1, 1, 1}},
        {"a close request after motion", {kMove, kClose}, {1, 1}},
        {"one button pressed twice", {Down(1), Down(1)}, {1, 1}},
        {"both in one event, then one released", {Down(3), Up(1)}, {1, 1}},
        {"both in one event, then one of them again", {Down(3), Down(2)}, {1, 1}},
        {"all three pressed together", {Down(1), Down(4), Down(2)}, {3}},
        {"quiet events go with what follows them", {kQuiet, kQuiet, kKey, kQuiet, Down(1)}, {3, 2}},
        {"quiet events between presses", {Down(1), kQuiet, Down(2)}, {3}},
        {"quiet events after the last change wait", {Down(1), kQuiet}, {1, 1}},
        {"quiet events among motion", {kMove, kQuiet, kMove}, {1, 2}},
        {"only quiet events", {kQuiet, kQuiet}, {2}},
    };
    for (const Case& c : cases) EXPECT_EQ(Polls(c.queue), c.polls) << c.what;
}

// ---- The same script through either back end ----

struct Step {
    // Pause puts no event in. The headless run lets 5 ms of virtual time pass, and the SDL run
    // polls the queue empty first. buttons is read only for Press and Release.
    enum class Kind { Move, Press, Release, Key, Close, Pause } kind;
    int buttons = 0;
};
constexpr Step Move{Step::Kind::Move}, Key{Step::Kind::Key}, Close{Step::Kind::Close},
    Pause{Step::Kind::Pause};
constexpr Step Press(int buttons) { return {Step::Kind::Press, buttons}; }
constexpr Step Release(int buttons) { return {Step::Kind::Release, buttons}; }

// buttons_seen starts from an implicit 0 and drops consecutive repeats, so a click reads {1, 0}
// however many polls see each state.
struct Script {
    std::string what;
    std::vector<Step> steps;
    std::vector<int> buttons_seen;  // after each poll, repeats left out, from no button down
};

// Each back end runs these same scripts against the same expectations. In the rolling case the
// pauses keep Press(2) from joining Press(1) and keep the two releases apart, giving 1, then 3
// after Press(2), 2 after Release(1) and 0.
std::vector<Script> Scripts() {
    std::vector<Script> scripts = {
        {"both pressed together", {Press(1), Press(2), Release(1), Release(2)}, {3, 0}},
        {"both pressed together with motion between", {Press(1), Move, Press(2), Release(3)}, {3, 0}},
        {"a quick click", {Press(1), Release(1)}, {1, 0}},
        {"press left, release left, press right", {Press(1), Release(1), Press(2), Release(2)}, {1, 0, 2, 0}},
        {"a key between the presses", {Press(1), Key, Press(2), Release(3)}, {1, 3, 0}},
        {"a close request between the presses", {Press(1), Close, Press(2), Release(3)}, {1, 3, 0}},
        {"a pause between the presses", {Press(1), Pause, Press(2), Release(3)}, {1, 3, 0}},
        {"rolling from one button to the other",
         {Press(1), Pause, Press(2), Release(1), Pause, Release(2)},
         {1, 3, 2, 0}},
    };
    // More events than a poll looks at: nothing is lost or reordered on the way.
    Script long_way{"much motion before both pressed", std::vector<Step>(150, Move), {3, 0}};
    // After 150 motion events the two presses must still read as the single state 3, and the
    // releases after the key as 0.
    for (Step s : {Press(1), Press(2), Key, Release(1), Release(2)}) long_way.steps.push_back(s);
    scripts.push_back(long_way);
    return scripts;
}

// What a program reads over a run: the button states in buttons_seen's form, and how many keys and
// close requests came through.
struct Seen {
    std::vector<int> buttons;
    int keys = 0, closes = 0;
};

int Count(const std::vector<Step>& steps, Step::Kind kind) {
    int n = 0;
    for (const Step& s : steps) n += s.kind == kind;
    return n;
}

// Polls `polls` times and adds the button states that differ from the one before.
void Poll(int polls, Seen& seen) {
    // Each mouse_state call is one poll. Its button mask is kept only when it differs from the
    // last one kept, or from 0 before any, which is the form buttons_seen is written in.
    for (int i = 0; i < polls; ++i) {
        const int b = pc::mouse_state().buttons;
        if (b != (seen.buttons.empty() ? 0 : seen.buttons.back())) seen.buttons.push_back(b);
    }
}

// Reads every waiting key and counts them, then stores the count that take_close_requests returns.
void CountKeysAndCloses(Seen& seen) {
    for (; pc::kb_hit(); ++seen.keys) pc::kb_read();
    seen.closes = pc::take_close_requests();
}

// Each script gets a fresh enable and screen before its steps are queued. Motion always goes to
// (100, 100) and every key is the same word, so only buttons, keys and closes differ. Polling once
// per turn while anything is pending empties the queue before keys and closes are counted.
TEST(ButtonPolls, TheHeadlessScriptGivesWhatTheRuleSays) {
    for (const Script& s : Scripts()) {
        hl::enable();
        std::string why;
        ASSERT_TRUE(pc::display_open(640, 350, 2, "test", why)) << why;
        for (const Step& step : s.steps) {
            switch (step.kind) {
                case Step::Kind::Move:
                    hl::move(100, 100);
                    break;
                case Step::Kind::Press:
                    hl::press(step.buttons);
                    break;
                case Step::Kind::Release:
                    hl::release(step.buttons);
                    break;
                case Step::Kind::Key:
                    hl::key(0x1E61);
                    break;
                case Step::Kind::Close:
                    hl::close_window();
                    break;
                case Step::Kind::Pause:
                    hl::wait(5);
                    break;
            }
        }
        Seen seen;
        while (hl::pending() > 0) Poll(1, seen);
        CountKeysAndCloses(seen);
        EXPECT_EQ(seen.buttons, s.buttons_seen) << s.what;
        EXPECT_EQ(seen.keys, Count(s.steps, Step::Kind::Key)) << s.what;
        EXPECT_EQ(seen.closes, Count(s.steps, Step::Kind::Close)) << s.what;
    }
    hl::disable();
}

// Each event here takes a poll of its own, as motion after a press does under the rule. Each of
// the five states therefore pairs a position with the buttons of that moment, and the press reads
// at (100, 90).
TEST(ButtonPolls, APressIsSeenWhereThePointerWentDown) {
    hl::enable();
    std::string why;
    ASSERT_TRUE(pc::display_open(640, 350, 2, "test", why)) << why;
    hl::move(100, 90);
    hl::press(1);
    hl::move(150, 120);
    hl::move(200, 150);
    hl::release(1);
    struct State {
        int x, y, buttons;
    };
    const std::vector<State> expected = {
        {100, 90, 0}, {100, 90, 1}, {150, 120, 1}, {200, 150, 1}, {200, 150, 0}};
    std::vector<State> seen;
    while (hl::pending() > 0) {
        const pc::MouseState m = pc::mouse_state();
        seen.push_back({m.x, m.y, m.buttons});
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].x, expected[i].x) << "poll " << i;
        EXPECT_EQ(seen[i].y, expected[i].y) << "poll " << i;
        EXPECT_EQ(seen[i].buttons, expected[i].buttons) << "poll " << i;
    }
    hl::disable();
}

// SDL's queue, filled through SDL's own entry for events, read by the window
// back end on SDL's driver without a screen.
class SdlQueue : public ::testing::Test {
  protected:
    // SDL2 is loaded at run time and SDL_PushEvent is looked up in it. Without the library the
    // test is skipped with dlerror's reason. The dummy video driver lets the window back end open
    // with no screen, and disabling the headless back end sends display_open to the window.
    void SetUp() override {
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) GTEST_SKIP() << "no SDL2: " << dlerror();
        push_ = reinterpret_cast<decltype(push_)>(dlsym(lib, "SDL_PushEvent"));
        ASSERT_NE(push_, nullptr);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        hl::disable();
    }
    // Unsetting the driver variable keeps the dummy driver from reaching later tests in the same
    // program.
    void TearDown() override {
        pc::display_close();
        unsetenv("SDL_VIDEODRIVER");
    }
    // A window with no button down, no key waiting and no close request.
    void Open() {
        hl::disable();
        std::string why;
        ASSERT_TRUE(pc::display_open(640, 350, 2, "test", why)) << why;
        // Discarding these counts also clears what the previous script left waiting.
        Seen discarded;
        CountKeysAndCloses(discarded);
    }
    // A fatal assertion here only leaves this helper, so the test checks HasFatalFailure after
    // each step.
    void Push(SDL_Event e) { ASSERT_EQ(push_(&e), 1) << "SDL's queue is full"; }
    // Pushes one SDL event per set bit, in this order: bit 0 as the left button, bit 1 as the
    // right, bit 2 as the middle, each at (300, 300). Press(3) becomes a left button-down followed
    // by a right one.
    void PushButtons(Uint32 type, int buttons) {
        const Uint8 sdl_button[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(buttons & (1 << bit))) continue;
            SDL_Event e{};
            e.type = type;
            e.button.button = sdl_button[bit];
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = e.button.y = 300;
            Push(e);
        }
    }
    int (*push_)(SDL_Event*) = nullptr;
};

TEST_F(SdlQueue, TheWindowGivesWhatTheRuleSays) {
    for (const Script& s : Scripts()) {
        Open();
        Seen seen;
        int queued = 0;
        // Each poll takes at least one waiting event: as many polls as events,
        // and a few for the window's own, empty the queue before a pause ends.
        const auto drain = [&] {
            Poll(queued + 8, seen);
            queued = 0;
        };
        for (const Step& step : s.steps) {
            SDL_Event e{};
            switch (step.kind) {
                case Step::Kind::Move:
                    e.type = SDL_MOUSEMOTION;
                    e.motion.x = e.motion.y = 200;
                    Push(e);
                    break;
                case Step::Kind::Press:
                    PushButtons(SDL_MOUSEBUTTONDOWN, step.buttons);
                    break;
                case Step::Kind::Release:
                    PushButtons(SDL_MOUSEBUTTONUP, step.buttons);
                    break;
                case Step::Kind::Key:
                    e.type = SDL_KEYDOWN;
                    e.key.state = SDL_PRESSED;
                    e.key.keysym.scancode = SDL_SCANCODE_A;
                    Push(e);
                    break;
                case Step::Kind::Close:
                    e.type = SDL_QUIT;
                    Push(e);
                    break;
                case Step::Kind::Pause:
                    drain();
                    break;
            }
            // Stops the test as soon as a push has failed inside Push or PushButtons.
            if (HasFatalFailure()) return;
            // Counts the SDL events pushed so that drain polls enough. Press(3) adds 2 and any
            // other step adds 1, including a Pause, which pushed nothing and so only adds a spare
            // poll.
            queued += step.kind == Step::Kind::Press || step.kind == Step::Kind::Release
                          ? std::popcount(static_cast<unsigned>(step.buttons))
                          : 1;
        }
        // Takes in whatever followed the final pause before keys and close requests are counted.
        drain();
        CountKeysAndCloses(seen);
        EXPECT_EQ(seen.buttons, s.buttons_seen) << s.what;
        EXPECT_EQ(seen.keys, Count(s.steps, Step::Kind::Key)) << s.what;
        EXPECT_EQ(seen.closes, Count(s.steps, Step::Kind::Close)) << s.what;
    }
}

}  // namespace

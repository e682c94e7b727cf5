// Start-up and the way out of the player through the headless back end: the
// whole program run in the test's process on scripted input.
#include "player/core/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "boxes.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/key_words.h"
#include "player/core/machine.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace player;

namespace {

namespace fs = std::filesystem;
namespace hl = pc::headless;

using player_test::boxes;
using player_test::record_box;

// A heap_allocate hook that fails every request.
void* no_memory(std::size_t) { return nullptr; }

int colour_choices = 0;
// A choose_interface_colours hook that only counts its calls.
void count_colour_choice() { ++colour_choices; }

// status stays -1 unless player_main returned.
struct PlayerRun {
    int status = -1;
    std::string out, err;
};

// "player" goes in first and the pointers are taken afterwards, because inserting can move the
// strings and would leave earlier pointers dangling.
PlayerRun run_player(std::vector<std::string> args) {
    args.insert(args.begin(), "player");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    PlayerRun r;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The count leaves out the closing null pointer.
    r.status = player_main(static_cast<int>(args.size()), argv.data());
    // Both captures are ended whatever the status, so the next run captures afresh.
    r.err = ::testing::internal::GetCapturedStderr();
    r.out = ::testing::internal::GetCapturedStdout();
    return r;
}

class PlayerStartup : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        hl::enable();
        reset_player_state();
        boxes.clear();
        colour_choices = 0;
    }
    void TearDown() override {
        reset_player_state();
        hl::disable();
        ScratchDirTest::TearDown();
    }
    // The machine as the way out leaves it: the display closed, text mode,
    // the start-up directory current again.
    void expect_restored(const char* what) {
        EXPECT_FALSE(pc::display_is_open()) << what;
        EXPECT_EQ(vga_screen.pixels, nullptr) << what;
        EXPECT_EQ(current_video_mode(), kTextMode) << what;
        EXPECT_EQ(fs::current_path(), dir()) << what;
    }
    player_test::TestHooks hooks;
};

// For each mouse setting this checks that display_init switches the mode, opens the display once,
// records the start directory and drives, chooses the interface colours once and loads the
// start-up palette. restore_machine then closes the display.
TEST_F(PlayerStartup, DisplayInitOpensTheScreenAndPreparesTheMachine) {
    struct Case {
        const char* what;
        bool mouse;
    };
    for (const Case c : {Case{"with a mouse", true}, Case{"without one", false}}) {
        hl::enable({.mouse = c.mouse});
        reset_player_state();
        hooks.set(&PlayerHooks::choose_interface_colours, count_colour_choice);
        colour_choices = 0;
        ASSERT_EQ(display_init(), 1) << c.what;
        // The mode found before the switch, which the way out goes back to.
        EXPECT_EQ(saved_video_mode, kTextMode) << c.what;
        EXPECT_EQ(current_video_mode(), kMode13) << c.what;
        EXPECT_EQ(hl::display_opens(), 1) << c.what;
        EXPECT_EQ(pc::screen_width(), 320) << c.what;
        EXPECT_EQ(pc::screen_height(), 200) << c.what;
        EXPECT_EQ(vga_screen.pixels, pc::page(0)) << c.what;
        // The start-up directory in DOS form, the drive list of the host.
        std::string dos_dir = start_dir.data();
        // Backslashes become slashes so the DOS form can be compared with the host's path under
        // "C:/".
        for (char& ch : dos_dir)
            if (ch == '\\') ch = '/';
        EXPECT_EQ(dos_dir, "C:/" + dir().relative_path().generic_string()) << c.what;
        EXPECT_EQ(std::string(start_dir.data()), std::string(current_dir.data())) << c.what;
        EXPECT_EQ(drive_count, 1) << c.what;
        EXPECT_EQ(drive_list[0], 2) << c.what;
        EXPECT_EQ(have_mouse, c.mouse ? 1 : 0) << c.what;
        // display_init leaves the timer alone.
        EXPECT_EQ(timer_installed, 0) << c.what;
        EXPECT_EQ(colour_choices, 1) << c.what;
        // The start-up palette in the DAC, all 256 colours.
        const Cmap palette = startup_palette();
        // Colour i sits at palette[i*3] to palette[i*3+2]; colour 5, for example, is at 15, 16 and
        // 17.
        for (int i = 0; i < 256; ++i) {
            const auto dac = pc::get_dac(i);
            ASSERT_EQ(dac[0], palette[i * 3]) << c.what << " colour " << i;
            ASSERT_EQ(dac[1], palette[i * 3 + 1]) << c.what << " colour " << i;
            ASSERT_EQ(dac[2], palette[i * 3 + 2]) << c.what << " colour " << i;
        }
        restore_machine();
        EXPECT_FALSE(pc::display_is_open()) << c.what;
    }
}

TEST_F(PlayerStartup, WithoutADisplayTheTwoLinesAreWrittenAndTheStatusIsOne) {
    // Here the display cannot open. Each run must write both lines on standard output, return 1,
    // stay in text mode, show no box and allocate no off-screen picture, whether or not a name was
    // given.
    hl::enable({.display_fails = true, .display_error = "no window system"});
    reset_player_state();
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"DEMO.FLI"}}) {
        const PlayerRun r = run_player(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Not a VGA/MCGA display, sorry\nUnable to open the display: no window system\n");
        // A display that failed to open is not counted.
        EXPECT_EQ(hl::display_opens(), 0);
        EXPECT_EQ(current_video_mode(), kTextMode);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(work_screen.pixels, nullptr);
    }
}

// A header of one frame and two frames without chunks: the smallest
// animation that plays.
void write_blank_animation(const fs::path& path) {
    // 160 bytes: the 128-byte header and two 16-byte frame records, left zero except where set
    // below.
    std::vector<uint8_t> file(128 + 2 * 16, 0);
    const uint8_t header[] = {0xA0, 0, 0, 0, 0x11, 0xAF, 1, 0, 0x40, 1, 0xC8, 0, 8, 0, 3, 0, 2, 0};
    std::copy(std::begin(header), std::end(header), file.begin());
    // Each record gets the length 16 in its first byte and two fixed bytes at offsets 4 and 5.
    for (size_t at : {128u, 144u}) {
        file[at] = 16;
        file[at + 4] = 0xFA;
        file[at + 5] = 0xF1;
    }
    support::WriteFile(path, file);
}

void write_text(const fs::path& path, const std::string& text) {
    support::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A 320 x 200 GIF of two colours whose data ends after one pixel: the
// smallest picture that loads.
std::vector<uint8_t> picture_file(uint16_t width = 320, uint16_t height = 200) {
    // 35 bytes in all: 13 of header and screen descriptor, 6 of colour table, 5 and 4 of image
    // descriptor, 1 packed byte and 6 of data and trailer.
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '7', 'a', 0x40, 0x01, 0xC8, 0, 0x80, 0, 0};
    file.insert(file.end(), {0, 0, 0, 63, 63, 63});  // black and white
    file.insert(file.end(), {',', 0, 0, 0, 0});
    for (const uint16_t v : {width, height})
        file.insert(file.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    // A packed byte of zero: no local colour table.
    file.push_back(0);
    // Code size 2: the clear code 4, the pixel 0 and the end code 5, three
    // bits each; then the end of the data and of the file.
    file.insert(file.end(), {2, 2, 0x44, 0x01, 0, ';'});
    return file;
}

// Each run leaves after what it was given; its status and the one line on
// standard error say whether that was shown. The boxes are those of the
// readers and the script interpreter, and a picture that cannot be opened
// gets the can't-find box before anything is shown.
TEST_F(PlayerStartup, ANameOnTheCommandLineIsShownOrRefusedAndThenTheProgramLeaves) {
    // Builds one good file, one damaged file and one too-large file of each kind, plus scripts,
    // directories and FIFOs. Each name is then run alone on the command line.
    write_blank_animation(dir() / "SHOW.FLI");
    std::vector<uint8_t> cut = support::ReadFile(dir() / "SHOW.FLI");
    cut[6] = 2;  // two frames and the ring frame, of which only two are there
    support::WriteFile(dir() / "DAMAGED.FLI", cut);
    std::vector<uint8_t> big = cut;
    // BIG.FLI starts from the damaged copy, goes back to one frame and gets the larger size.
    big[6] = 1;
    big[8] = 0x80, big[9] = 0x02, big[10] = 0xE0, big[11] = 0x01;  // 640 x 480
    support::WriteFile(dir() / "BIG.FLI", big);
    support::WriteFile(dir() / "SHOW.GIF", picture_file());
    const std::vector<uint8_t> picture = picture_file();
    // 29 bytes keeps everything up to and including the packed byte, so the picture stops just
    // before its image data.
    support::WriteFile(dir() / "DAMAGED.GIF",
                       std::vector<uint8_t>(picture.begin(), picture.begin() + 29));  // no image data
    support::WriteFile(dir() / "BIG.GIF", picture_file(640, 480));
    write_text(dir() / "GOOD.SCR", "SHOW.FLI -L 1\n");
    write_text(dir() / "BAD.SCR", "; a show\nSHOW.FLI\nSHOW.FLI -S fast\n");
    write_text(dir() / "GONE.SCR", "GONE.FLI\n");
    write_text(dir() / "SHOWBIG.SCR", "BIG.FLI\n");
    // Names of the right endings, and a script's, on what is no file.
    for (const char* name : {"DIR.FLI", "DIR.GIF", "DIR.SCR"}) fs::create_directory(dir() / name);
    // Relative names, so the FIFOs are made in the working directory, the scratch directory.
    for (const char* name : {"PIPE.FLI", "PIPE.GIF", "PIPE.SCR"}) ASSERT_EQ(mkfifo(name, 0644), 0);
    // All bits set, a count no run can leave.
    constexpr size_t kAny = ~size_t{0};
    struct Case {
        const char* name;
        int status;
        std::string err;
        size_t pending;  // of the pause and the Escape queued for it (kAny: not looked at)
        std::vector<std::vector<std::string>> boxes;
    };
    // A wait and an Escape are queued. Pending 2 means the run left before reading either, and 0
    // means the show used both. DAMAGED.GIF gets both the reader's box and the load-error box,
    // while BIG.GIF gets only the load-error box.
    const Case cases[] = {
        {"show.fli", 0, "", 0, {}},  // plays until the Escape
        {"SHOW.GIF", 0, "", 0, {}},  // shows until the Escape
        {"GOOD.SCR", 0, "", kAny, {}},
        {"MISSING.FLI",
         1,
         "player: Cannot open MISSING.FLI: No such file or directory\n",
         2,
         {{"Sorry Motivex can't find:", "MISSING.FLI"}}},
        {"DAMAGED.FLI",
         1,
         "player: DAMAGED.FLI: frame 3: File truncated!\n",
         kAny,
         {{"DAMAGED.FLI", "File truncated!"}}},
        {"BIG.FLI",
         1,
         "player: BIG.FLI: 640x480 frames: only 320x200 animations can be played\n",
         2,
         {{"BIG.FLI", "640x480 frames:", "only 320x200 animations can be played"}}},
        {"missing.gif",
         1,
         "player: Cannot open missing.gif: No such file or directory\n",
         2,
         {{"Sorry Motivex can't find:", "missing.gif"}}},
        {"DAMAGED.GIF",
         1,
         "player: DAMAGED.GIF: File truncated!\n",
         0,
         {{"DAMAGED.GIF", "File truncated!"}, {"Error loading file DAMAGED.GIF"}}},
        {"BIG.GIF",
         1,
         "player: BIG.GIF: 640x480 picture: only 320x200 pictures can be shown\n",
         0,
         {{"Error loading file BIG.GIF"}}},
        {"MISSING.SCR",
         1,
         "player: Cannot open MISSING.SCR: No such file or directory\n",
         2,
         {{"Trouble opening  MISSING.SCR"}}},
        {"BAD.SCR",
         1,
         "player: BAD.SCR: line 3: Expecting int parameter for speed\n",
         2,
         {{"Error near line 3 in BAD.SCR", "Expecting int parameter for speed", "  ", "[2] SHOW.FLI ",
           "[3] SHOW.FLI -S fast "}}},
        {"GONE.SCR",
         1,
         "player: GONE.SCR: line 2: Cannot open GONE.FLI: No such file or directory\n",
         2,
         {{"Error near line 2 in GONE.SCR", "Trouble opening  GONE.FLI", "  ", "[1] GONE.FLI ", "[2]  "}}},
        // What stands there is named, and a FIFO is never waited on.
        {"DIR.FLI",
         1,
         "player: Cannot open DIR.FLI: Is a directory\n",
         2,
         {{"Sorry Motivex can't find:", "DIR.FLI"}}},
        {"PIPE.FLI",
         1,
         "player: Cannot open PIPE.FLI: Not a regular file\n",
         2,
         {{"Sorry Motivex can't find:", "PIPE.FLI"}}},
        {"DIR.GIF",
         1,
         "player: Cannot open DIR.GIF: Is a directory\n",
         2,
         {{"Sorry Motivex can't find:", "DIR.GIF"}}},
        {"PIPE.GIF",
         1,
         "player: Cannot open PIPE.GIF: Not a regular file\n",
         2,
         {{"Sorry Motivex can't find:", "PIPE.GIF"}}},
        {"DIR.SCR", 1, "player: Cannot open DIR.SCR: Is a directory\n", 2, {{"Trouble opening  DIR.SCR"}}},
        {"PIPE.SCR",
         1,
         "player: Cannot open PIPE.SCR: Not a regular file\n",
         2,
         {{"Trouble opening  PIPE.SCR"}}},
        // A show of the script that fails fails the run.
        {"SHOWBIG.SCR",
         1,
         "player: BIG.FLI: 640x480 frames: only 320x200 animations can be played\n",
         2,
         {{"BIG.FLI", "640x480 frames:", "only 320x200 animations can be played"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hl::enable();
        reset_player_state();
        boxes.clear();
        // The wait comes before the Escape, so a show runs for a while before it is ended.
        hl::wait(300);
        hl::key(pc::kKeyEscape);
        const PlayerRun r = run_player({c.name});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // The display opens once in every run, even when the name is refused.
        EXPECT_EQ(hl::display_opens(), 1);
        if (c.pending != kAny) {
            EXPECT_EQ(hl::pending(), c.pending);
        }
        EXPECT_EQ(boxes, c.boxes);
        // The off-screen picture is still allocated when the run returns.
        EXPECT_NE(work_screen.pixels, nullptr);
        expect_restored(c.name);
    }
}

// In each case the program is run with no name. It must wait on a cleared screen until Escape, q,
// Q or a window close, pass over other keys and mouse moves, and leave with status 0 having used
// every event.
TEST_F(PlayerStartup, WithoutANameTheClearedScreenWaitsUntilEscapeQOrTheWindowsClose) {
    struct Case {
        const char* what;
        void (*script)();
    };
    const Case cases[] = {
        {"Escape", [] { hl::key(pc::kKeyEscape); }},
        {"q", [] { hl::type("q"); }},
        {"Q", [] { hl::type("Q"); }},
        {"other keys first",
         [] {
             // These keys do not end the wait, and the later Escape must still be read.
             hl::type("a 1");
             hl::key(0x3B00);  // F1
             hl::wait(100);
             hl::key(pc::kKeyEscape);
         }},
        {"the window closed",
         [] {
             hl::wait(100);
             hl::close_window();
         }},
        {"the mouse moved first",
         [] {
             hl::move(10, 10);
             hl::click(40, 40, 2);
             hl::wait(50);
             hl::close_window();
         }},
    };
    for (const Case& c : cases) {
        hl::enable();
        reset_player_state();
        // Whether the whole screen was colour 0 at each pump of the wait.
        std::vector<bool> cleared;
        // One entry per pump, so the last entry shows the screen as the wait left it.
        hl::on_pump([&] {
            if (vga_screen.pixels == nullptr) return;
            bool zero = true;
            for (int i = 0; i < kScreenBytes; ++i) zero = zero && vga_screen.pixels[i] == 0;
            cleared.push_back(zero);
        });
        c.script();
        const PlayerRun r = run_player({});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;  // every event was taken: none ended the wait early
        EXPECT_TRUE(boxes.empty()) << c.what;
        ASSERT_FALSE(cleared.empty()) << c.what;
        // Only the last pump counts: the screen must be all colour 0 by the time the wait ends.
        EXPECT_TRUE(cleared.back()) << c.what;
        expect_restored(c.what);
    }
}

// The notice box is expected only when there is no mouse and the report_box hook is set.
TEST_F(PlayerStartup, WithoutAMouseTheNoticeIsShownAndTheKeyboardLeads) {
    struct Case {
        const char* what;
        bool mouse;
        bool box_in_place;
        size_t boxes;
    };
    const Case cases[] = {
        {"no mouse", false, true, 1},
        {"a mouse", true, true, 0},
        {"no mouse, no box yet", false, false, 0},
    };
    for (const Case& c : cases) {
        hl::enable({.mouse = c.mouse});
        reset_player_state();
        boxes.clear();
        // With no report hook nothing is recorded, which is the "no box yet" case.
        hooks.set(&PlayerHooks::report_box, c.box_in_place ? record_box : nullptr);
        // Both keys are queued in every case, and pending 0 says the run used both.
        hl::type("x");
        hl::key(pc::kKeyEscape);
        const PlayerRun r = run_player({});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;
        ASSERT_EQ(boxes.size(), c.boxes) << c.what;
        if (c.boxes == 1) {
            EXPECT_EQ(boxes[0], (std::vector<std::string>{"NOTE: Mouse driver not found--",
                                                          "System will operate without mouse."}));
        }
        expect_restored(c.what);
    }
}

// An 80-character directory name makes the start directory too deep for DOS. The player must show
// the notice and stay there rather than cut the name. An 8-character name gets no box.
TEST_F(PlayerStartup, AStartDirectoryTooDeepForDosIsNamedInANoticeNotCut) {
    struct Case {
        const char* what;
        size_t length;  // of the one directory below the scratch directory
        size_t boxes;
    };
    const Case cases[] = {{"short", 8, 0}, {"too deep", 80, 1}};
    for (const Case& c : cases) {
        const fs::path deep = dir() / std::string(c.length, 'D');
        fs::create_directories(deep);
        // The run starts inside the deep directory, so that directory is where the player starts.
        fs::current_path(deep);
        reset_player_state();
        boxes.clear();
        hl::key(pc::kKeyEscape);
        const PlayerRun r = run_player({});
        EXPECT_EQ(r.status, 0) << c.what;
        ASSERT_EQ(boxes.size(), c.boxes) << c.what;
        if (c.boxes == 1) {
            EXPECT_EQ(boxes[0], (std::vector<std::string>{"Directory name too long for DOS:",
                                                          "staying where the player started."}));
        }
        EXPECT_EQ(fs::current_path(), deep) << c.what;  // the way out left it where it was
        // Goes back to the scratch directory before the next case builds its own directory there.
        fs::current_path(dir());
    }
}

// With a name on the command line and no mouse, the mouse notice is not shown. A script that holds
// only a comment ends with status 0.
TEST_F(PlayerStartup, ANameNeedsNoMouseNotice) {
    hl::enable({.mouse = false});
    reset_player_state();
    support::WriteFile(dir() / "SHOW.SCR", {';', '\n'});
    EXPECT_EQ(run_player({"SHOW.SCR"}).status, 0);
    EXPECT_TRUE(boxes.empty());
}

// The heap hook fails, so the off-screen picture cannot be allocated.
TEST_F(PlayerStartup, OutOfMemoryForTheOffScreenPictureIsShownAndTheProgramLeaves) {
    hooks.set(&PlayerHooks::heap_allocate, no_memory);
    hl::key(pc::kKeyEscape);
    const PlayerRun r = run_player({});
    // The status is still 0 although the only box is "Out of memory!".
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::vector<std::string>{"Out of memory!"});
    EXPECT_EQ(work_screen.pixels, nullptr);
    EXPECT_EQ(hl::pending(), 1u);  // it left without waiting
    expect_restored("out of memory");
}

TEST_F(PlayerStartup, AllocOrReportReportsOnlyAFailure) {
    struct Case {
        HeapAllocate heap;
        bool null;
        size_t boxes;
    };
    // std::malloc converts to the HeapAllocate type like the failing hook.
    for (const Case c : {Case{std::malloc, false, 0}, Case{no_memory, true, 1}}) {
        boxes.clear();
        hooks.set(&PlayerHooks::heap_allocate, c.heap);
        // 64000 bytes, one 320 by 200 screen at one byte a pixel.
        void* p = alloc_or_report(64000);
        EXPECT_EQ(p == nullptr, c.null);
        EXPECT_EQ(boxes.size(), c.boxes);
        // Called with the null pointer too, so free_if must accept it.
        free_if(p);
    }
}

// player_exit ends the program by throwing PlayerExit instead of returning. It still has to
// restore the machine and go back from SUB\DEEPER to the start directory.
TEST_F(PlayerStartup, PlayerExitGoesBackToTheStartDirectoryAndClosesTheDisplay) {
    fs::create_directories(dir() / "SUB" / "DEEPER");
    ASSERT_EQ(display_init(), 1);
    // change_dir takes the DOS form with a backslash.
    ASSERT_EQ(change_dir("SUB\\DEEPER"), 1);
    ASSERT_EQ(fs::current_path(), dir() / "SUB" / "DEEPER");
    try {
        player_exit();
        FAIL() << "player_exit returned";
    } catch (const PlayerExit& exit) {
        EXPECT_EQ(exit.status, ExitStatus::Done);
    }
    expect_restored("player_exit");
}

// A queued window close makes the wait throw PlayerExit. The machine is restored and the directory
// set back from SUB before the throw reaches the test.
TEST_F(PlayerStartup, AWindowCloseEndsTheProgramFromWithinAnyPoll) {
    ASSERT_EQ(display_init(), 1);
    fs::create_directories(dir() / "SUB");
    ASSERT_EQ(change_dir("SUB"), 1);
    hl::close_window();
    EXPECT_THROW(wait_click_or_key(), PlayerExit);
    expect_restored("a close in wait_click_or_key");
}

}  // namespace

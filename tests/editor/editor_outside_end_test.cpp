// The editor ended from outside: a lost display, SIGTERM and SIGHUP end it as
// Quit does, but that changed matrices are first kept in a recovery file of
// a new name in the start-up directory; a run stopped this way leaves no
// scratch files. And the window's caption names both pictures.
#include <csignal>
#include <set>

#include "core/matrixfile.h"
#include "editor/matrix_files.h"
#include "editor_harness.h"
#include "pc/dosfs.h"
#include "pc/xms.h"

using namespace base;
using namespace core;
using namespace editor;

namespace {

using namespace edtest;
namespace fs = std::filesystem;

constexpr Point kTopEdge{160, 1};  // the right button here adds a column
const std::string kLost = "ZENTX: lost the connection to the display\n";

std::string Saved(const std::string& name) {
    return "ZENTX: the changed matrices are saved in " + (fs::current_path() / name).string() + "\n";
}

// The files of the directory whose names begin with `prefix`.
std::set<std::string> FilesStartingWith(const std::string& prefix) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.insert(entry.path().filename().string());
    return names;
}

class EditorOutside : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories("pics");
        WriteTga("pics/A.TGA", Ramp);
        WriteTga("pics/B.TGA", Ramp);
    }
    void TearDown() override {
        hl::disable();
        for (int sig : {SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    }
    // The whole editor on the two pictures, the script queued by `script`;
    // standard error in `err`.
    static RunResult Run(void (*script)(), std::string& err) {
        hl::Options o;
        o.xms_free_kb = 1000;  // room for one block only: a block not freed shows
        hl::enable(o);
        script();
        ::testing::internal::CaptureStderr();
        RunResult r = RunEditor({"pics/A.TGA", "pics/B.TGA"});
        err = ::testing::internal::GetCapturedStderr();
        return r;
    }
    ScratchDir dir;
};

TEST_F(EditorOutside, EndsAsQuitDoesKeepingChangedMatricesInANewFile) {
    struct Case {
        const char* what;
        void (*script)();
        const char* existing;  // a file of the user's there before
        int status;
        bool lost;
        const char* recovery;  // the file the matrices went to, or none
    };
    const Case cases[] = {
        {"the display lost after a column was added",
         [] {
             Click(kTopEdge, 2);
             hl::wait(20);
             hl::lose_display();
         },
         nullptr, 1, true, "RECOVER.MTX"},
        {"the display lost with nothing changed",
         [] {
             hl::wait(20);
             hl::lose_display();
         },
         nullptr, 1, true, nullptr},
        {"SIGTERM with a change, RECOVER.MTX already there",
         [] {
             Click(kTopEdge, 2);
             hl::wait(20);
             hl::send_signal(SIGTERM);
         },
         "RECOVER.MTX", 143, false, "RECOVER1.MTX"},
        {"SIGHUP while the quit question waits",
         [] {
             Click(kTopEdge, 2);
             Click(kQuit);
             hl::wait(20);
             hl::send_signal(SIGHUP);
         },
         nullptr, 129, false, "RECOVER.MTX"},
    };
    const std::string kMine = "the user's own file\n";
    for (const Case& c : cases) {
        for (const std::string& name : FilesStartingWith("RECOVER")) fs::remove(name);
        if (c.existing) std::ofstream(c.existing) << kMine;
        std::string err;
        const RunResult r = Run(c.script, err);
        EXPECT_FALSE(r.script_ended) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, "") << c.what << ": no thank-you line";
        EXPECT_EQ(err, (c.lost ? kLost : "") + (c.recovery ? Saved(c.recovery) : "")) << c.what;
        EXPECT_EQ(hl::pending(), 0u) << c.what;
        EXPECT_FALSE(pc::display_is_open()) << c.what;
        uint16_t handle = 0;
        EXPECT_EQ(pc::xms_alloc(938, handle), 1) << c.what << ": the store was freed";
        EXPECT_EQ(hl::window_caption(), "ZENTX - A.TGA B.TGA") << c.what;
        std::set<std::string> expected;
        if (c.existing) expected.insert(c.existing);
        if (c.recovery) expected.insert(c.recovery);
        EXPECT_EQ(FilesStartingWith("RECOVER"), expected) << c.what;
        if (c.existing) {
            EXPECT_EQ(support::ReadFile(c.existing), std::vector<uint8_t>(kMine.begin(), kMine.end()))
                << c.what;
        }
        if (!c.recovery) continue;
        // A matrix file that loads: the added column and all.
        const std::string text = MatrixText();
        EXPECT_EQ(Max_X, 3) << c.what;
        EXPECT_EQ(support::ReadFile(c.recovery), std::vector<uint8_t>(text.begin(), text.end())) << c.what;
        MatrixSet set{};
        const Result loaded = LoadMatrixSet(c.recovery, set);
        ASSERT_TRUE(loaded.ok()) << c.what << ": " << loaded.why();
        EXPECT_EQ(set.matrices.max_x, 3) << c.what;
        EXPECT_EQ(MatrixText(set), text) << c.what;
    }
}

bool scratch_seen = false;  // a run's scratch directory was there at a poll

TEST_F(EditorOutside, ARunStoppedBySigtermLeavesNoScratchFiles) {
    scratch_seen = false;
    std::string err;
    const RunResult r = Run(
        [] {
            hl::on_pump([] { scratch_seen = scratch_seen || !FilesStartingWith("ZENTX-").empty(); });
            Click(kGo);
            hl::send_signal(SIGTERM);
        },
        err);
    EXPECT_TRUE(scratch_seen) << "the signal came before the run had begun";
    EXPECT_EQ(r.status, 143);
    EXPECT_EQ(err, "");
    EXPECT_EQ(FilesStartingWith("ZENTX-"), std::set<std::string>{});
    EXPECT_EQ(FilesStartingWith("MORPH025"), std::set<std::string>{}) << "the run was stopped";
    EXPECT_FALSE(pc::display_is_open());
}

TEST_F(EditorOutside, RecoveryNamesAreTriedInOrderAndNoFileIsReplaced) {
    EditorDefaults();
    curdir = pc::dos_getcwd();
    struct Case {
        int taken;  // RECOVER.MTX and the first numbered names already there
        const char* name;
    };
    auto taken_name = [](int n) {
        return n == 0 ? std::string("RECOVER.MTX")
                      : (n < 10 ? "RECOVER" : "RECOVE") + std::to_string(n) + ".MTX";
    };
    for (const Case c :
         {Case{0, "RECOVER.MTX"}, Case{1, "RECOVER1.MTX"}, Case{10, "RECOVE10.MTX"}, Case{100, nullptr}}) {
        for (const std::string& name : FilesStartingWith("RECOVE")) fs::remove(name);
        for (int n = 0; n < c.taken; ++n) std::ofstream(taken_name(n)) << "x";
        std::string written;
        const Result saved = WriteRecoveryFile(written);
        EXPECT_EQ(saved.ok(), c.name != nullptr) << c.taken;
        if (c.name) {
            EXPECT_EQ(written, (fs::current_path() / c.name).string());
        }
        EXPECT_EQ(FilesStartingWith("RECOVE").size(), static_cast<size_t>(c.taken + (c.name ? 1 : 0)));
        for (int n = 0; n < c.taken; ++n) EXPECT_EQ(support::ReadFile(taken_name(n)).size(), 1u) << n;
    }
}

}  // namespace

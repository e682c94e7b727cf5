// The "Go" button on the editing screen, under the headless back end.
#include <filesystem>

#include "editor_harness.h"
#include "morph/frameloop.h"
#include "pc/dosfs.h"

namespace {

using namespace edtest;

class GoButton : public ::testing::Test {
  protected:
    void SetUp() override {
        hl::enable();
        WriteTga("A.TGA", Ramp);
        WriteTga("B.TGA", [](int x, int y) { return Ramp(319 - x, 199 - y); });
        OpenEditingScreen("A.TGA", "B.TGA");
        std::snprintf(curdir, sizeof curdir, "%s", pc::dos_getcwd().c_str());
    }
    void TearDown() override {
        CloseEditingScreen();
        hl::disable();
    }

    static bool Exists(const char* name) { return std::filesystem::exists(name); }

    // Every pixel of the area has this colour.
    static bool AreaIs(int left, int top, int right, int bottom, int colour) {
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                if (Pixel0(x, y) != colour) return false;
            }
        }
        return true;
    }

    ScratchDir dir_;
};

TEST_F(GoButton, EscDuringTheThirdOfTenFramesStopsAfterItAndSwallowsKeys) {
    Total_Frames = End_Frame = 10;
    // Virtual time passes only while the run looks for a key between frames:
    // an Esc a millisecond later arrives while the third frame is rendered,
    // other keys behind it.
    hl::wait(1);
    hl::key(0x011B);
    hl::type("ab");
    GoMorph();
    EXPECT_TRUE(Exists("MORPH001.TGA"));
    EXPECT_TRUE(Exists("MORPH003.TGA"));
    EXPECT_FALSE(Exists("MORPH004.TGA"));
    for (const char* table : {"MTX1.DAT", "MTX2.DAT", "MTX3.DAT", "MTX4.DAT", "MTX5.DAT", "MTX6.DAT"}) {
        EXPECT_FALSE(Exists(table)) << table;
    }
    EXPECT_FALSE(pc::con_kbhit());
    EXPECT_EQ(pc::mouse_show_counter(), 0);
    // The message area is clear and the first picture is back, with only the
    // matrix lines over it.
    EXPECT_TRUE(AreaIs(202, 255, 402, 285, 14));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t shown = Pixel0(x, y);
            ASSERT_TRUE(shown == pc::page(1)[y * 640 + x] || shown == 15) << x << " " << y;
        }
    }
}

TEST_F(GoButton, MissingFramesAreToldAtTheEnd) {
    Total_Frames = End_Frame = 2;
    std::filesystem::create_directory("MORPH002.TGA");
    GoMorph();
    EXPECT_TRUE(Exists("MORPH001.TGA"));
    // "Some frames could not be written." stays in the message area.
    EXPECT_FALSE(AreaIs(206, 252, 470, 260, 14));
    EXPECT_EQ(pc::mouse_show_counter(), 0);
}

TEST_F(GoButton, AFullRunLeavesTheMessageAreaClear) {
    Total_Frames = End_Frame = 2;
    GoMorph();
    EXPECT_TRUE(Exists("MORPH002.TGA"));
    EXPECT_TRUE(AreaIs(202, 250, 602, 312, 14));
}

}  // namespace

#include <cstdio>
#include <string>
#include <vector>

#include "fli/fli_format.h"
#include "player/core/fli_read.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"

using namespace fli;

namespace player {

namespace {

int no_box(char**) { return 1; }

// No box is shown while the check runs, "Out of memory!" included; they
// go back to where they went before however it ends. The reader's record
// says what failed.
class WithoutBoxes {
  public:
    WithoutBoxes() : installed_(with_report_box(no_box)) {}

  private:
    PlayerHooksInstalled installed_;
};

}  // namespace

int fli_check(const char* name) {
    fli_problem = {};
    PlayHeader header;
    bool failed = false;
    {
        WithoutBoxes quiet;
        const uint16_t handle = fli_open(name, header);
        failed = handle == 0;
        if (handle != 0) {
            std::vector<uint8_t> pixels(kFliPixels);
            Cmap cmap{};
            Screen screen;
            screen.pixels = pixels.data();
            screen.cmap = cmap.data();
            // Every frame and the ring frame after them.
            for (int i = 1; i <= header.frames + 1 && !failed; ++i)
                failed = !fli_read_frame(name, handle, screen, 0);
            file_close(handle);
        }
    }
    if (!failed) {
        // fli_open refuses every other size.
        std::printf("%s: %u frames, %ux%u, speed %d: ok\n", name, unsigned{header.frames},
                    unsigned{kFliWidth}, unsigned{kFliHeight}, int{header.speed});
        return 0;
    }
    // Every failure of the reader is recorded; this keeps the verdict
    // honest should one ever not be.
    const std::string line = fli_problem.fault != FliFault::None ? fli_problem_line(fli_problem)
                                                                 : std::string(name) + ": cannot be read";
    std::printf("%s\n", line.c_str());
    return 1;
}

}  // namespace player

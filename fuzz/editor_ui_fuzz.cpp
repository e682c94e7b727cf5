// The whole editor, started on two pictures of its own, driven by any
// stream of keys, characters, mouse events, pauses and closes of the
// window; then the way out (Escape, Enter, Quit, Y). It must end, within
// the input's pumps, without a sanitizer's report or an exception; its
// matrices keep their rules at every pump; the preview gives back the
// editing screen and the palette as it found them, and the prompts,
// complaints and the quit question all of it but their own rows; the
// matrices it holds at the end save through its own save and load back
// equal; and it writes only in the run's directory, leaving nothing
// half-written there.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/matrixfile.h"
#include "core/picture.h"
#include "core/tga.h"
#include "editor/main_loop.h"
#include "editor/matrix_files.h"
#include "editor/model.h"
#include "editor/preview.h"
#include "input_file.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/key_words.h"
#include "ui_events.h"
#include "ui_run.h"

using namespace editor;

namespace {

namespace hl = pc::headless;

constexpr size_t kMaxEvents = 400;

// The panel's buttons and value boxes, the corners and the middles of the
// borders of both pictures (where points and lines are taken).
constexpr std::array<fuzz::Spot, 26> kSpots = {{
    {60, 228},  {60, 252},  {60, 278}, {60, 302},  {60, 328},  {160, 228}, {160, 252}, {222, 328}, {280, 328},
    {340, 328}, {0, 0},     {319, 0},  {0, 199},   {319, 199}, {320, 0},   {639, 0},   {320, 199}, {639, 199},
    {160, 0},   {160, 199}, {0, 100},  {319, 100}, {480, 0},   {480, 199}, {320, 100}, {639, 100},
}};
constexpr fuzz::Spot kQuit{160, 228};
// The keys the BIOS keyboard buffer holds.
constexpr int kKeyBufferWords = 15;

// Two pictures with something to see, different from each other.
core::Picture Ramp(int turn) {
    core::Picture p = core::BlankPicture();
    for (int y = 0; y < base::kPictureHeight; ++y)
        for (int x = 0; x < base::kPictureWidth; ++x) {
            uint8_t* px = &p[(y * base::kPictureWidth + x) * 3];
            px[0] = static_cast<uint8_t>(x * 255 / 319);
            px[1] = static_cast<uint8_t>(y * 255 / 199);
            px[2] = static_cast<uint8_t>((x + y + turn) & 255);
        }
    return p;
}

// The rules every edit keeps: 2 to 32 columns and rows; each point inside
// its picture; the first and last columns on the left and right borders,
// the first and last rows on the top and bottom ones; along a row no point
// to the left of the one before it, down a column none above.
void ExpectMatrixRules() {
    if (Max_X == 0) return;  // before the starting matrices
    fuzz::Expect(Max_X >= 2 && Max_X <= core::kMaxLines && Max_Y >= 2 && Max_Y <= core::kMaxLines,
                 "columns or rows not 2 to 32");
    for (int m = 1; m <= 2; ++m) {
        const int left = base::kPictureWidth * (m - 1), right = left + base::kPictureWidth - 1;
        for (int i = 1; i <= Max_X; ++i)
            for (int j = 1; j <= Max_Y; ++j) {
                const int x = Matrix_X[m][i][j], y = Matrix_Y[m][i][j];
                if (x < left || x > right || y < 0 || y >= base::kPictureHeight) {
                    std::fprintf(stderr, "matrix %d point %d,%d at (%d, %d)\n", m, i, j, x, y);
                    fuzz::Broken("a point outside its picture");
                }
                if ((i == 1 && x != left) || (i == Max_X && x != right) || (j == 1 && y != 0) ||
                    (j == Max_Y && y != base::kPictureHeight - 1)) {
                    std::fprintf(stderr, "matrix %d point %d,%d of %dx%d at (%d, %d)\n", m, i, j, Max_X,
                                 Max_Y, x, y);
                    fuzz::Broken("a border point off its border");
                }
                if ((i < Max_X && x > Matrix_X[m][i + 1][j]) || (j < Max_Y && y > Matrix_Y[m][i][j + 1])) {
                    std::fprintf(stderr, "matrix %d point %d,%d at (%d, %d)\n", m, i, j, x, y);
                    fuzz::Broken("a point crossed its neighbour");
                }
            }
    }
}

// The editing screen (both pages and the palette) as the preview found it.
struct EditingScreen {
    std::vector<uint8_t> pages;
    std::array<std::array<uint8_t, 3>, 256> dac{};
};
EditingScreen before_preview;

EditingScreen EditingNow() {
    EditingScreen now;
    const size_t page_bytes = static_cast<size_t>(pc::screen_width()) * pc::screen_height();
    for (int p = 0; p < pc::page_count(); ++p)
        now.pages.insert(now.pages.end(), pc::page(p), pc::page(p) + page_bytes);
    for (int i = 0; i < 256; ++i) now.dac[static_cast<size_t>(i)] = pc::get_dac(i);
    return now;
}

// Where a prompt, a complaint and the quit question write and clear: the
// text rows of the message box.
constexpr int kMessageLeft = 206, kMessageTop = 252, kMessageRight = 600, kMessageBottom = 310;
constexpr uint8_t kPanelFace = 14;

enum class Rows { Kept, MayBeCleared };

// The pages and the palette are as `before`; with `Rows::MayBeCleared`, a
// pixel of the message box's rows may also have been cleared to the
// panel's face.
void ExpectEditingAsBefore(const EditingScreen& before, Rows rows, const char* screen_broken,
                           const char* palette_broken) {
    const EditingScreen now = EditingNow();
    const size_t width = static_cast<size_t>(pc::screen_width());
    const size_t page_bytes = width * static_cast<size_t>(pc::screen_height());
    for (size_t i = 0; i < std::min(now.pages.size(), before.pages.size()); ++i) {
        if (now.pages[i] == before.pages[i]) continue;
        const size_t at = i % page_bytes;
        const int x = static_cast<int>(at % width), y = static_cast<int>(at / width);
        const bool in_rows =
            x >= kMessageLeft && x <= kMessageRight && y >= kMessageTop && y <= kMessageBottom;
        if (rows == Rows::MayBeCleared && in_rows && now.pages[i] == kPanelFace) continue;
        std::fprintf(stderr, "page %zu pixel (%d, %d) is %d, was %d\n", i / page_bytes, x, y, now.pages[i],
                     before.pages[i]);
        fuzz::Broken(screen_broken);
    }
    fuzz::Expect(now.pages.size() == before.pages.size(), screen_broken);
    fuzz::Expect(now.dac == before.dac, palette_broken);
}

// Once the preview gives the display back, the editing screen is as it was
// before the preview took it.
void WatchPreview(bool given_back) {
    if (!given_back) {
        before_preview = EditingNow();
        return;
    }
    ExpectEditingAsBefore(before_preview, Rows::Kept, "the editing screen is not as before the preview",
                          "the palette is not as before the preview");
}

EditingScreen before_message;

// Once a prompt, a complaint or the quit question has cleared what it
// wrote, the screen is as before it outside the message box's rows, and
// inside them each pixel is as before or cleared to the panel's face.
void WatchMessage(bool cleared) {
    if (!cleared) {
        before_message = EditingNow();
        return;
    }
    ExpectEditingAsBefore(before_message, Rows::MayBeCleared,
                          "the editing screen is not as before the message",
                          "the palette is not as before the message");
}

// The matrices held at the end, saved by the editor's own save, load back
// as they were.
void ExpectSaveLoadsBack() {
    fuzz::Expect(WriteMatrixFile("CHECK.MTX") == 0, "the matrices could not be saved");
    const core::MatrixSet held = GatherMatrixSet();
    core::MatrixSet loaded;
    const base::Result read = core::LoadMatrixSet("CHECK.MTX", loaded);
    if (!read) {
        std::fprintf(stderr, "%s\n", read.why().c_str());
        fuzz::Broken("the saved matrices do not load back");
    }
    const core::Matrices &a = held.matrices, &b = loaded.matrices;
    bool same = a.max_x == b.max_x && a.max_y == b.max_y && held.frames.total == loaded.frames.total &&
                held.frames.start == loaded.frames.start && held.frames.end == loaded.frames.end;
    for (int m = 1; m <= 2 && same; ++m)
        for (int i = 1; i <= core::kMaxLines; ++i)
            for (int j = 1; j <= core::kMaxLines; ++j)
                same = same && a.x[m][i][j] == b.x[m][i][j] && a.y[m][i][j] == b.y[m][i][j];
    fuzz::Expect(same, "the saved matrices load back different");
}

fuzz::Outcome RunInput(const uint8_t* data, size_t size) {
    static const core::Picture first = Ramp(0), second = Ramp(128);
    preview_watch = WatchPreview;
    message_watch = WatchMessage;
    fuzz::UiRun run(ExpectMatrixRules);
    fuzz::Expect(core::WriteTga("A.TGA", first) && core::WriteTga("B.TGA", second),
                 "cannot write the pictures");

    fuzz::QueueEvents(data, size, fuzz::Surface{640, 350, kSpots}, kMaxEvents);
    // The way out from wherever the input left the editor: Escape cancels
    // a name's entry and ends a preview, Enter ends a frame value's entry
    // (which takes no Escape); then Quit, and Y if it asks.
    hl::wait(50);
    hl::release(3);
    fuzz::QueueEscape(1);
    hl::wait(50);
    hl::key(pc::kKeyEnter);
    fuzz::QueueEscape(1);
    // Keys typed ahead wait in the keyboard's buffer and answer the quit
    // question first: an N among them says no. Quit and Y again, until a
    // full buffer has been used up.
    for (int k = 0; k < kKeyBufferWords + 1; ++k) {
        hl::wait(50);
        hl::click(kQuit.x, kQuit.y);
        hl::wait(50);
        hl::type("y");
    }

    std::string program = "ZENTX", a = "A.TGA", b = "B.TGA";
    char* argv[] = {program.data(), a.data(), b.data(), nullptr};
    int status = -1;
    try {
        status = zentx_main(3, argv, photo::Fit::Crop);
    } catch (const hl::ScriptEnded&) {
        fuzz::Broken("the editor did not end after the way out");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exception: %s\n", e.what());
        fuzz::Broken("an exception escaped the editor");
    }
    preview_watch = nullptr;
    message_watch = nullptr;
    fuzz::Expect(status == 0, "the editor ended with a failure");
    ExpectMatrixRules();
    ExpectSaveLoadsBack();
    run.ExpectFilesConfined();
    return {status, run.pumps(), fuzz::UiRun::Files(), MatrixText()};
}

const uint8_t* input = nullptr;
size_t input_size = 0;
fuzz::Outcome RunAgain() { return RunInput(input, input_size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input = data;
    input_size = size;
    fuzz::ExpectSameAfterItself(RunInput(data, size), RunAgain);
    fuzz::ExpectHeapBounded();
    return 0;
}

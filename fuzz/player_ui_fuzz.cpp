// The whole player driven by any stream of keys, characters, mouse events,
// pauses and closes of the window, started as the input's first byte
// chooses: idle (menu bar and control strip), on an animation, or on the
// sample script; then the way out (Escape, a click, q and y). It must end,
// within the input's pumps, without a sanitizer's report or an exception;
// every box and pull-down leaves the screen, the palette and the pointer
// as it found them, and the interface (bar and panel, the file selector
// among them) the picture and the palette; and it writes only in the
// run's directory, leaving nothing half-written there.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "fli/fli_format.h"
#include "input_file.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/core/startup.h"
#include "player/ui/commands.h"
#include "player/ui/widget.h"
#include "ui_events.h"
#include "ui_run.h"

using namespace player;

namespace {

namespace hl = pc::headless;

constexpr size_t kMaxEvents = 400;

// The menu bar's titles and their pull-downs' items, the control strip's
// buttons, and a few places on the picture and in the boxes.
constexpr std::array<fuzz::Spot, 36> kSpots = {{
    {20, 3},    {95, 3},    {20, 14},   {20, 22},   {20, 30},   {95, 14},   {95, 22},   {95, 30},
    {8, 191},   {24, 191},  {40, 191},  {56, 191},  {72, 191},  {88, 191},  {104, 191}, {120, 191},
    {136, 191}, {152, 191}, {168, 191}, {184, 191}, {200, 191}, {216, 191}, {232, 191}, {248, 191},
    {264, 191}, {280, 191}, {296, 191}, {312, 191}, {160, 100}, {80, 60},   {240, 60},  {80, 140},
    {240, 140}, {160, 160}, {120, 120}, {200, 120},
}};

// On the picture, clear of the menu bar, the strip and every dialog.
constexpr fuzz::Spot kOutsideDialogs{2, 100};

// A small animation in the FLI layout: a colour ramp, then a copy chunk
// for each of three frames and the ring frame.
std::vector<uint8_t> Chunk(uint16_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c(fli::FliChunk::kBytes + data.size());
    fli::put_fli_chunk(c.data(), fli::FliChunk{static_cast<uint32_t>(c.size()), type});
    std::memcpy(c.data() + fli::FliChunk::kBytes, data.data(), data.size());
    return c;
}

std::vector<uint8_t> Frame(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> f(fli::FliFrame::kBytes);
    for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
    fli::put_fli_frame(f.data(), fli::FliFrame{static_cast<uint32_t>(f.size()), fli::kFliFrameMagic,
                                               static_cast<uint16_t>(chunks.size())});
    return f;
}

std::vector<uint8_t> Animation() {
    constexpr int kFrames = 3;
    std::vector<uint8_t> ramp = {1, 0, 16, 16};  // one packet: skip 16, 16 colours
    for (int i = 0; i < 16; ++i) ramp.insert(ramp.end(), {uint8_t(i * 4), uint8_t(63 - i * 4), uint8_t(i)});
    std::vector<uint8_t> file(fli::FliHeader::kBytes);
    for (int k = 1; k <= kFrames + 1; ++k) {
        const int shown = k == kFrames + 1 ? 1 : k;
        auto copy =
            Chunk(fli::kFliCopy, std::vector<uint8_t>(fli::kFliPixels, static_cast<uint8_t>(16 + shown)));
        const auto f = k == 1 ? Frame({Chunk(fli::kFliColour, ramp), copy}) : Frame({copy});
        file.insert(file.end(), f.begin(), f.end());
    }
    fli::FliHeader h;
    h.frames = kFrames;
    h.speed = 4;
    h.flags = 3;
    h.size = static_cast<uint32_t>(file.size());
    fli::put_fli_header(file.data(), h);
    return file;
}

// The sample script, which shows MORPH.FLI.
constexpr const char* kShow =
    "MORPH.FLI -S 4 -L 2 -P 2 -T FADEIN FADEOUT\n"
    "LOOP 3\n"
    "EXITTODOS\n";

void WriteFile(const char* name, const void* bytes, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    fuzz::Expect(f != nullptr && std::fwrite(bytes, 1, size, f) == size && std::fclose(f) == 0,
                 "cannot write the run's files");
}

enum class Start { Idle, Animation, Script, Count };

// The screen, the palette and the pointer as a box or a pull-down found
// them, one record for each open one, innermost last.
struct Under {
    std::vector<uint8_t> pixels;
    std::array<std::array<uint8_t, 3>, 256> dac{};
    uint16_t cursor = 0;
};
std::vector<Under> opened;

Under Now() {
    Under u;
    if (vga_screen.pixels != nullptr) u.pixels.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    for (int i = 0; i < 256; ++i) u.dac[static_cast<size_t>(i)] = pc::get_dac(i);
    u.cursor = cursor_on;
    return u;
}

// The screen and the palette are as `before`; `screen_broken` and
// `palette_broken` say which was not.
void ExpectAsBefore(const Under& before, const Under& now, const char* screen_broken,
                    const char* palette_broken) {
    if (before.pixels.size() == now.pixels.size()) {
        for (size_t i = 0; i < now.pixels.size(); ++i)
            if (now.pixels[i] != before.pixels[i]) {
                std::fprintf(stderr, "pixel (%zu, %zu) is %d, was %d\n", i % kScreenWidth, i / kScreenWidth,
                             now.pixels[i], before.pixels[i]);
                fuzz::Broken(screen_broken);
            }
    }
    fuzz::Expect(now.dac == before.dac, palette_broken);
}

// Once a box or a pull-down has put back what was under it, the screen,
// the palette and the pointer are as they were before it opened.
void WatchUnder(bool put_back) {
    if (!put_back) {
        opened.push_back(Now());
        return;
    }
    if (opened.empty()) return;
    const Under before = std::move(opened.back());
    opened.pop_back();
    const Under now = Now();
    ExpectAsBefore(before, now, "the screen is not as before the box or the pull-down",
                   "the palette is not as before the box or the pull-down");
    fuzz::Expect(now.cursor == before.cursor, "the pointer is not as before the box or the pull-down");
}

// The picture and the palette as the interface (the menu bar and the
// active panel: the control strip, the file selector) found them when it
// was drawn; none while it is off the screen.
std::optional<Under> under_interface;

// Once the interface has been taken off the screen, the picture and the
// palette are as they were when it was drawn (the pointer may have been
// turned off or on meanwhile, by a play).
void WatchInterface(bool put_back) {
    if (!put_back) {
        under_interface = Now();
        return;
    }
    if (!under_interface) return;
    ExpectAsBefore(*under_interface, Now(), "the picture is not as before the interface was shown",
                   "the palette is not as before the interface was shown");
    under_interface.reset();
}

fuzz::Outcome RunInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> animation = Animation();
    const auto start = static_cast<Start>(data[0] % static_cast<int>(Start::Count));

    opened.clear();
    under_interface.reset();
    under_watch = WatchUnder;
    interface_watch = WatchInterface;
    fuzz::UiRun run;
    WriteFile("MORPH.FLI", animation.data(), animation.size());
    WriteFile("SHOW.TXT", kShow, std::strlen(kShow));
    reset_player_state();
    active_panel = &control_strip;

    // The pointer to the top-left corner, where the device's count and the
    // player's meet, and back onto the picture.
    hl::move(0, 0);
    hl::move(160, 100);
    const fuzz::Queued queued =
        fuzz::QueueEvents(data + 1, size - 1, fuzz::Surface{320, 200, kSpots}, kMaxEvents);
    // The way out from wherever the input left the player: Escape stops a
    // show and empties a field; a click outside a dialog cancels it; q asks
    // to quit and y answers. Twice, as the first key after the interface
    // was hidden only brings it back.
    hl::wait(50);
    hl::release(3);
    fuzz::QueueEscape(2);
    hl::wait(50);
    hl::move(0, 0);
    hl::wait(20);
    hl::click(kOutsideDialogs.x, kOutsideDialogs.y);
    for (int k = 0; k < 2; ++k) {
        hl::wait(50);
        hl::type("q");
        hl::wait(50);
        hl::type("y");
    }
    // A show locked by Ctrl and a letter takes no other key, by design.
    if (queued.ctrl_letter) {
        hl::wait(50);
        hl::close_window();
    }

    std::string program = "player", name = start == Start::Animation ? "MORPH.FLI" : "SHOW.TXT";
    char* argv[] = {program.data(), name.data(), nullptr};
    const int argc = start == Start::Idle ? 1 : 2;
    if (start == Start::Idle) argv[1] = nullptr;
    int status = -1;
    try {
        status = player_main(argc, argv);
    } catch (const hl::ScriptEnded&) {
        fuzz::Broken("the player did not end after the way out");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exception: %s\n", e.what());
        fuzz::Broken("an exception escaped the player");
    }
    // What is on show at the end, before the reset clears it.
    std::string shown;
    if (vga_screen.pixels != nullptr) shown.assign(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    reset_player_state();
    under_watch = nullptr;
    interface_watch = nullptr;
    run.ExpectFilesConfined();
    return {status, run.pumps(), fuzz::UiRun::Files(), shown};
}

const uint8_t* input = nullptr;
size_t input_size = 0;
fuzz::Outcome RunAgain() { return RunInput(input, input_size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As the program's main hands the interface in.
    static const PlayerHooksInstalled hooks(interface_hooks());
    if (size == 0) return -1;
    input = data;
    input_size = size;
    fuzz::ExpectSameAfterItself(RunInput(data, size), RunAgain);
    fuzz::ExpectHeapBounded();
    return 0;
}

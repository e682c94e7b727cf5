// The P key: the morph of the matrices on show, rendered in memory by the
// same run that makes MORPH.FLI and played in its colours on the 320x200
// screen the player uses; then the editing screen comes back as it was.
#include "editor/preview.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/picture.h"
#include "editor/gomorph.h"
#include "editor/main_loop.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "editor/store.h"
#include "morph/frameloop.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/input.h"
#include "pc/key_words.h"

using namespace base;
using namespace core;
using namespace encode;
using namespace morph;

namespace editor {

namespace {

constexpr int kPreviewWidth = 320, kPreviewHeight = 200;
constexpr int kEditWidth = 640, kEditHeight = 350, kEditPages = 2;
constexpr const char* kScreenTitle = "ZENTX";  // screenshots stay zentx001.png and on
// Ticks of the 70 Hz clock between frames: the FLI's own speed, and the
// limits the player keeps to for its + and - keys.
constexpr int kFliSpeed = 3, kSlowest = 120;

// What the editing screen is made of beyond the model: both pages and the
// DAC. The pointer is not kept: it comes back where the user's pointer is
// by then, as the window puts it on each screen.
struct EditingScreen {
    std::vector<uint8_t> pages;
    std::array<uint8_t, 768> dac{};
};

EditingScreen KeepEditingScreen() {
    EditingScreen kept;
    const size_t page_bytes = static_cast<size_t>(kEditWidth) * kEditHeight;
    kept.pages.resize(page_bytes * kEditPages);
    for (int p = 0; p < kEditPages; ++p)
        if (const uint8_t* at = pc::page(p)) std::memcpy(kept.pages.data() + p * page_bytes, at, page_bytes);
    for (int i = 0; i < 256; ++i) {
        const std::array<uint8_t, 3> c = pc::get_dac(i);
        std::copy(c.begin(), c.end(), kept.dac.begin() + i * 3);
    }
    return kept;
}

// False when the editing screen cannot be had again.
bool BringBackEditingScreen(const EditingScreen& kept) {
    std::string why;
    if (!pc::display_switch(kEditWidth, kEditHeight, kEditPages, kScreenTitle, why)) return false;
    const size_t page_bytes = static_cast<size_t>(kEditWidth) * kEditHeight;
    for (int p = 0; p < kEditPages; ++p)
        std::memcpy(pc::page(p), kept.pages.data() + p * page_bytes, page_bytes);
    pc::set_dac_block(0, 256, kept.dac.data());
    return true;
}

// The run of the Go button for an FLI, kept in memory.
struct Rendered {
    FlicPictures fli;
    RunResult result;
    std::string failure;  // why the pictures are not whole
};

struct FailureView : QuietView {
    std::string told;
    void failure(const Result& failure, Told) override {
        if (told.empty()) told = failure.reason().empty() ? failure.why() : failure.reason();
    }
};

Rendered RenderPreview() {
    Rendered r;
    RunSettings settings;
    settings.frames = GatherFrames();
    settings.mode = Mode;
    settings.format = OutputFormat::Fli;
    settings.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    settings.keep = &r.fli;
    FailureView view;
    r.result = RunMorph(GatherMatrices(), settings, SlotPicture(3), SlotPicture(4), view);
    r.failure = view.told;
    return r;
}

enum class PreviewEnd { Back, WindowClosed };

struct Playing {
    int shown = 0;
    int step = 1;  // forward, or -1 backward
    bool running = true;
    int speed = kFliSpeed;
    uint32_t next = 0;  // tick at which the next frame is due
};

void Show(const FlicPictures& fli, int k) {
    std::memcpy(pc::page(0), fli.pictures[static_cast<size_t>(k)].data(), kPicturePixels);
}

// Forward to the last picture, back to the first, and again.
void Advance(Playing& p, int last) {
    if (p.shown + p.step < 0 || p.shown + p.step > last) p.step = -p.step;
    p.shown += p.step;
}

// Paced like the player: each frame `speed` ticks after the one before,
// a late frame followed by the next at once.
PreviewEnd Play(const FlicPictures& fli) {
    const int last = static_cast<int>(fli.pictures.size()) - 1;
    std::array<uint8_t, 768> dac{};
    for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(fli.pal[i] >> 2);
    pc::set_dac_block(0, 256, dac.data());
    Playing p;
    Show(fli, p.shown);
    p.next = pc::ticks() + static_cast<uint32_t>(p.speed);
    int buttons = pc::mouse_state_unpolled().buttons;
    for (;;) {
        if (pc::take_close_requests() > 0) return PreviewEnd::WindowClosed;
        const int shown_before = p.shown;
        if (pc::kb_hit()) {
            const uint16_t key = pc::kb_read();
            const int ch = key & 0xFF;
            if (ch == 27 || ch == 'p' || ch == 'P') return PreviewEnd::Back;
            if (ch == 13 || ch == ' ') {
                p.running = true;
                p.next = pc::ticks() + static_cast<uint32_t>(p.speed);
            } else if (ch == '+') {
                p.speed = std::min(p.speed + 1, kSlowest);
            } else if (ch == '-') {
                p.speed = std::max(p.speed - 1, 0);
            } else if (key == pc::kKeyLeft || key == pc::kKeyRight || key == pc::kKeyHome ||
                       key == pc::kKeyEnd) {
                p.running = false;
                if (key == pc::kKeyLeft) p.shown = std::max(p.shown - 1, 0);
                if (key == pc::kKeyRight) p.shown = std::min(p.shown + 1, last);
                if (key == pc::kKeyHome) p.shown = 0;
                if (key == pc::kKeyEnd) p.shown = last;
            }
        }
        const int now_buttons = pc::mouse_state_unpolled().buttons;
        if ((now_buttons & ~buttons) != 0) return PreviewEnd::Back;
        buttons = now_buttons;
        if (p.running && static_cast<int32_t>(pc::ticks() - p.next) >= 0) {
            Advance(p, last);
            p.next += static_cast<uint32_t>(p.speed);
        }
        if (p.shown != shown_before) Show(fli, p.shown);
    }
}

// The keys held aside when P was taken go back in front of those typed since.
void QueueKeysBeforePreview(const std::vector<uint16_t>& keys_before) {
    std::vector<uint16_t> since;
    while (pc::kb_hit()) since.push_back(pc::kb_read());
    for (const uint16_t word : keys_before) pc::kb_push(word);
    for (const uint16_t word : since) pc::kb_push(word);
}

void ShowPreview() {
    MouseOff();
    const Rendered r = RenderPreview();
    if (r.result.bad_settings) {
        ShowEndText({"Frame settings out of range."});
        MouseOn();
        return;
    }
    if (r.result.failures > 0 || r.fli.pictures.size() < 2) {
        ShowEndText({"The preview could not be made.", r.failure});
        MouseOn();
        return;
    }
    if (preview_watch) preview_watch(false);
    const EditingScreen kept = KeepEditingScreen();
    std::string why;
    const bool opened = pc::display_switch(kPreviewWidth, kPreviewHeight, 1, kScreenTitle, why);
    const PreviewEnd end = opened ? Play(r.fli) : PreviewEnd::Back;
    if (!BringBackEditingScreen(kept)) LeaveWithoutScreen();
    if (preview_watch) preview_watch(true);
    if (!opened) ShowEndText({"The preview could not be shown.", why});
    if (end == PreviewEnd::WindowClosed) CloseAsked = true;
    MouseOn();
}

}  // namespace

PreviewWatch preview_watch = nullptr;

void Preview(const std::vector<uint16_t>& keys_before) {
    ShowPreview();
    QueueKeysBeforePreview(keys_before);
}

}  // namespace editor

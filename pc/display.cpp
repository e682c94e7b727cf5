#include "pc/display.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/clock.h"
#include "pc/headless.h"
#include "pc/window_view.h"
#include "sdl.h"
#include "state.h"

namespace pc {
namespace detail {

State& state() {
    static State s;
    return s;
}

// An arrow with a black rim, its hot spot at the top left corner.
const char* const kPointerShape[kPointerH] = {
    "X..........", "XX.........", "XOX........", "XOOX.......", "XOOOX......", "XOOOOX.....",
    "XOOOOOX....", "XOOOOOOX...", "XOOOOOOOX..", "XOOOOOOOOX.", "XOOOOOXXXXX", "XOOXOOX....",
    "XOX.XOOX...", "XX..XOOX...", "X....XOOX..", ".....XXX...",
};

int reported_x() {
    const State& s = state();
    return std::clamp(s.host_x, s.xlo, s.xhi);
}
int reported_y() {
    const State& s = state();
    return std::clamp(s.host_y, s.ylo, s.yhi);
}

static bool pointer_visible() {
    const State& s = state();
    return s.open && s.mouse_present && s.show_counter == 0;
}

void compose_rgb(std::vector<uint8_t>& rgb, bool with_pointer) {
    const State& s = state();
    rgb.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
    if (!s.open) return;
    std::array<uint8_t, 768> c8{};
    for (int i = 0; i < 768; ++i) c8[i] = dac_to_8bit(s.dac[i]);
    const uint8_t* p = s.memory.data();
    for (size_t i = 0, n = static_cast<size_t>(s.width) * s.height; i < n; ++i) {
        std::memcpy(&rgb[i * 3], &c8[p[i] * 3], 3);
    }
    if (!with_pointer || !pointer_visible()) return;
    const int px = reported_x(), py = reported_y();
    for (int r = 0; r < kPointerH; ++r) {
        for (int c = 0; c < kPointerW; ++c) {
            const char k = kPointerShape[r][c];
            const int x = px + c, y = py + r;
            if (k == '.' || x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
            const uint8_t v = k == 'O' ? 255 : 0;
            std::memset(&rgb[(static_cast<size_t>(y) * s.width + x) * 3], v, 3);
        }
    }
}

static void fit_view() {
    State& s = state();
    if (!s.window) return;
    int ww = 0, wh = 0;
    sdl().GetWindowSize(s.window, &ww, &wh);
    s.view = pc::fit_view(ww, wh);
    s.force_present = true;
}

static void present() {
    State& s = state();
    if (!s.renderer) return;
    std::vector<uint8_t> rgb;
    compose_rgb(rgb, true);
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl().LockTexture(s.texture, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < s.height; ++y) {
            auto* row = static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch;
            std::memcpy(row, &rgb[static_cast<size_t>(y) * s.width * 3], static_cast<size_t>(s.width) * 3);
        }
        sdl().UnlockTexture(s.texture);
    }
    int ww = 0, wh = 0, ow = 0, oh = 0;
    sdl().GetWindowSize(s.window, &ww, &wh);
    sdl().GetRendererOutputSize(s.renderer, &ow, &oh);
    const PixelRect r = view_in_output(s.view, ww, wh, ow, oh);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    sdl().SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    sdl().RenderClear(s.renderer);
    sdl().RenderCopy(s.renderer, s.texture, nullptr, &dst);
    sdl().RenderPresent(s.renderer);
}

void present_if_due() {
    State& s = state();
    if (!s.open || s.headless || !s.renderer) return;
    const uint64_t now = now_us();
    if (!s.force_present && now - s.last_present_us < 1000000 / kRetraceHz) return;
    const size_t n = static_cast<size_t>(s.width) * s.height;
    const bool shown = pointer_visible();
    const bool changed =
        s.force_present || std::memcmp(s.presented_page.data(), s.memory.data(), n) != 0 ||
        s.presented_dac != s.dac || shown != s.presented_pointer_shown ||
        (shown && (reported_x() != s.presented_pointer_x || reported_y() != s.presented_pointer_y));
    if (!changed) return;
    std::memcpy(s.presented_page.data(), s.memory.data(), n);
    s.presented_dac = s.dac;
    s.presented_pointer_shown = shown;
    s.presented_pointer_x = reported_x();
    s.presented_pointer_y = reported_y();
    s.force_present = false;
    s.last_present_us = now;
    present();
}

void window_resized() { fit_view(); }

void toggle_fullscreen() {
    State& s = state();
    if (!s.window) return;
    s.fullscreen = !s.fullscreen;
    sdl().SetWindowFullscreen(s.window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fit_view();
}

void take_screenshot() {
    State& s = state();
    const std::string name = screenshot_name(s.title, [](const std::string& n) {
        std::FILE* f = std::fopen(n.c_str(), "rb");
        if (f) std::fclose(f);
        return f != nullptr;
    });
    if (!name.empty() && save_png(name)) s.last_screenshot = name;
}

}  // namespace detail

using detail::sdl;
using detail::state;

bool display_open(int width, int height, int pages, const char* title, std::string& why) {
    auto& s = state();
    if (s.open) display_close();
    if (width <= 0 || height <= 0 || pages <= 0) {
        why = "bad screen size";
        return false;
    }
    s.title = title ? title : "";
    if (s.headless) {
        if (s.headless_display_fails) {
            why = s.headless_display_error;
            return false;
        }
    } else {
        // Without a window system SDL may fall back to the console's frame
        // buffer or to nothing visible at all; a user asking for a specific
        // video driver gets it, everyone else needs a desktop.
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            why = "no window system (DISPLAY and WAYLAND_DISPLAY are not set)";
            return false;
        }
        if (!detail::sdl_load(why)) return false;
        if (!std::getenv("SDL_VIDEODRIVER")) {
            std::string drivers;
            if (std::getenv("WAYLAND_DISPLAY")) drivers = "wayland";
            if (std::getenv("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
            sdl().SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("cannot reach the window system (") + sdl().GetError() + ")";
            return false;
        }
        sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_Rect usable{0, 0, 1280, 960};
        sdl().GetDisplayUsableBounds(0, &usable);
        // A comfortable 4:3 size that fits the desktop.
        int ww = 640, wh = 480;
        for (int cand : {1280, 1024, 960, 800}) {
            if (cand <= usable.w * 9 / 10 && cand * 3 / 4 <= usable.h * 9 / 10) {
                ww = cand;
                wh = cand * 3 / 4;
                break;
            }
        }
        s.window = sdl().CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!s.window) {
            why = sdl().GetError();
            sdl().QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        s.renderer = sdl().CreateRenderer(s.window, -1, 0);
        if (!s.renderer) s.renderer = sdl().CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
        if (s.renderer)
            s.texture = sdl().CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                            width, height);
        if (!s.renderer || !s.texture) {
            why = sdl().GetError();
            if (s.renderer) sdl().DestroyRenderer(s.renderer);
            sdl().DestroyWindow(s.window);
            s.window = nullptr;
            s.renderer = nullptr;
            sdl().QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        sdl().ShowCursor(SDL_DISABLE);
    }
    s.width = width;
    s.height = height;
    s.pages = pages;
    s.memory.assign(static_cast<size_t>(width) * height * pages, 0);
    s.presented_page.assign(static_cast<size_t>(width) * height, 0);
    s.dac.fill(0);
    s.xlo = 0;
    s.xhi = width - 1;
    s.ylo = 0;
    s.yhi = height - 1;
    s.host_x = std::clamp(s.host_x, 0, width - 1);
    s.host_y = std::clamp(s.host_y, 0, height - 1);
    s.open = true;
    ++s.display_opens;
    s.force_present = true;
    detail::fit_view();
    detail::present_if_due();
    return true;
}

void display_close() {
    auto& s = state();
    if (!s.open) return;
    if (s.texture) sdl().DestroyTexture(s.texture);
    if (s.renderer) sdl().DestroyRenderer(s.renderer);
    if (s.window) {
        sdl().DestroyWindow(s.window);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
    s.fullscreen = false;
    s.open = false;
}

bool display_is_open() { return state().open; }
int screen_width() { return state().width; }
int screen_height() { return state().height; }
int page_count() { return state().pages; }

uint8_t* page(int n) {
    auto& s = state();
    if (!s.open || n < 0 || n >= s.pages) return nullptr;
    return s.memory.data() + static_cast<size_t>(n) * s.width * s.height;
}

void set_dac(int index, int r, int g, int b) {
    if (index < 0 || index > 255) return;
    auto& d = state().dac;
    d[index * 3] = static_cast<uint8_t>(r & 63);
    d[index * 3 + 1] = static_cast<uint8_t>(g & 63);
    d[index * 3 + 2] = static_cast<uint8_t>(b & 63);
}

void set_dac_block(int first, int count, const uint8_t* triples) {
    for (int i = 0; i < count; ++i)
        set_dac(first + i, triples[i * 3], triples[i * 3 + 1], triples[i * 3 + 2]);
}

std::array<uint8_t, 3> get_dac(int index) {
    if (index < 0 || index > 255) return {0, 0, 0};
    const auto& d = state().dac;
    return {d[index * 3], d[index * 3 + 1], d[index * 3 + 2]};
}

std::vector<uint8_t> shown_rgb() {
    std::vector<uint8_t> rgb;
    detail::compose_rgb(rgb, true);
    return rgb;
}

bool save_png(const std::string& path) {
    auto& s = state();
    if (!s.open) return false;
    return save_png(path, s.width, s.height, shown_rgb());
}

void pump() {
    detail::pump_events();
    detail::present_if_due();
}

std::string last_screenshot() { return state().last_screenshot; }

std::string screenshot_name(std::string_view title, const std::function<bool(const std::string&)>& taken) {
    std::string base = title.empty() ? std::string("screen") : std::string(title);
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 1; i < 1000; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i);
        std::string name = base + number + ".png";
        if (!taken(name)) return name;
    }
    return {};
}

}  // namespace pc

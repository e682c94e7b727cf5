// The window back end: SDL2 shows the screen and brings the user's mouse and
// keyboard; the host's clocks give the time.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "internal/backend.h"
#include "internal/devices.h"
#include "internal/sdl.h"
#include "pc/input_queue.h"
#include "pc/window_view.h"

namespace pc::detail {
namespace {

struct DestroyWindow {
    void operator()(SDL_Window* w) const { sdl().DestroyWindow(w); }
};
struct DestroyRenderer {
    void operator()(SDL_Renderer* r) const { sdl().DestroyRenderer(r); }
};
struct DestroyTexture {
    void operator()(SDL_Texture* t) const { sdl().DestroyTexture(t); }
};

// SDL's video subsystem, held from a successful start to the window's end.
class VideoSubsystem {
  public:
    VideoSubsystem() = default;
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    ~VideoSubsystem() {
        if (held_) sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool start() {
        held_ = sdl().InitSubSystem(SDL_INIT_VIDEO) == 0;
        return held_;
    }

  private:
    bool held_ = false;
};

// A window and what draws into it. Members end in reverse order: the texture
// before its renderer, the renderer before its window, the window before the
// video subsystem; a window half made ends the same way as a whole one.
struct Window {
    VideoSubsystem video;
    std::unique_ptr<SDL_Window, DestroyWindow> window;
    std::unique_ptr<SDL_Renderer, DestroyRenderer> renderer;
    std::unique_ptr<SDL_Texture, DestroyTexture> texture;
    int screen_w = 0, screen_h = 0;
    ViewRect view;
    bool full_screen = false;
};

struct SdlBackend {
    std::unique_ptr<Window> window;
    std::vector<SDL_Event> queue;   // taken from SDL, not yet delivered
    std::thread::id window_thread;  // the thread that talks to the window system
    bool closing = false;           // the window is being destroyed
};

SdlBackend& state() {
    static SdlBackend s;
    return s;
}

uint64_t sdl_now_us() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count());
}

void fit(Window& w) {
    int ww = 0, wh = 0;
    sdl().GetWindowSize(w.window.get(), &ww, &wh);
    w.view = fit_view(ww, wh);
    redraw_window();
}

// Xlib found its connection broken (the X server went away). Returning
// would let Xlib end the process, and the exit would destroy the window
// through the dead connection, waiting for an answer that never comes. The
// window's objects are let go instead, and the program's way out is taken
// from here.
int x_connection_lost(void*) {
    SdlBackend& s = state();
    static_cast<void>(s.window.release());
    s.queue.clear();
    // The way out unwinds to the program's end: not from another thread,
    // nor from a window being destroyed.
    display_connection_lost(!s.closing && std::this_thread::get_id() == s.window_thread);
}

bool sdl_open_window(const std::string& title, int width, int height, std::string& why) {
    // Without a window system SDL may fall back to the console's frame
    // buffer or to nothing visible at all; a user asking for a specific
    // video driver gets it, everyone else needs a desktop.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why = "no window system (DISPLAY and WAYLAND_DISPLAY are not set)";
        return false;
    }
    if (!sdl_load(why)) return false;
    if (!std::getenv("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (std::getenv("WAYLAND_DISPLAY")) drivers = "wayland";
        if (std::getenv("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
        sdl().SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    auto w = std::make_unique<Window>();
    if (!w->video.start()) {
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
    // Hidden until the renderer is made: a GL renderer makes SDL replace the
    // window with one of a matching visual, which the desktop would show as
    // a window flashing up and going away again.
    w->window.reset(sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
    if (w->window) {
        w->renderer.reset(sdl().CreateRenderer(w->window.get(), -1, 0));
        if (!w->renderer) w->renderer.reset(sdl().CreateRenderer(w->window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (w->renderer) {
        w->texture.reset(sdl().CreateTexture(w->renderer.get(), SDL_PIXELFORMAT_RGB24,
                                             SDL_TEXTUREACCESS_STREAMING, width, height));
    }
    if (!w->texture) {
        why = sdl().GetError();  // before the half-made window ends
        return false;
    }
    sdl().ShowWindow(w->window.get());
    sdl().ShowCursor(SDL_DISABLE);
    w->screen_w = width;
    w->screen_h = height;
    fit(*w);
    state().window = std::move(w);
    state().window_thread = std::this_thread::get_id();
    static_cast<void>(x11_on_connection_lost(x_connection_lost));
    return true;
}

// A new screen of the window, which was old_w x old_h, shows its own pixel
// under the host's pointer. With the pointer elsewhere the device keeps its
// place over the picture.
void follow_host_pointer(const Window& w, int old_w, int old_h) {
    if (sdl().GetMouseFocus() == w.window.get()) {
        int x = 0, y = 0;
        sdl().GetMouseState(&x, &y);
        const ScreenPixel p = window_to_screen(w.view, w.screen_w, w.screen_h, x, y);
        mouse_placed(p.x, p.y);
        return;
    }
    const auto scaled = [](int at, int from, int to) {
        return std::clamp((2 * at + 1) * to / (2 * std::max(1, from)), 0, std::max(0, to - 1));
    };
    mouse_placed(scaled(mouse_reported_x(), old_w, w.screen_w),
                 scaled(mouse_reported_y(), old_h, w.screen_h));
}

// Events of a window that is gone end with it. The pointer stays where it
// is in the window: the device goes to the pixel of the new screen under it.
bool sdl_resize_screen(int width, int height, std::string& why) {
    Window* w = state().window.get();
    if (!w) {
        why = "no window";
        return false;
    }
    SDL_Texture* texture = sdl().CreateTexture(w->renderer.get(), SDL_PIXELFORMAT_RGB24,
                                               SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        why = sdl().GetError();
        return false;
    }
    w->texture.reset(texture);
    const int old_w = w->screen_w, old_h = w->screen_h;
    w->screen_w = width;
    w->screen_h = height;
    fit(*w);
    follow_host_pointer(*w, old_w, old_h);
    return true;
}

void sdl_close_window() {
    state().closing = true;
    state().window.reset();
    state().closing = false;
    state().queue.clear();
}

void sdl_set_caption(const std::string& caption) {
    if (Window* w = state().window.get()) sdl().SetWindowTitle(w->window.get(), caption.c_str());
}

void sdl_present(const uint8_t* rgb, int width, int height) {
    Window* w = state().window.get();
    if (!w) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl().LockTexture(w->texture.get(), nullptr, &pixels, &pitch) == 0) {
        const size_t row_bytes = static_cast<size_t>(width) * 3;
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch, rgb + y * row_bytes,
                        row_bytes);
        sdl().UnlockTexture(w->texture.get());
    }
    int ww = 0, wh = 0, ow = 0, oh = 0;
    sdl().GetWindowSize(w->window.get(), &ww, &wh);
    sdl().GetRendererOutputSize(w->renderer.get(), &ow, &oh);
    const PixelRect r = view_in_output(w->view, ww, wh, ow, oh);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    sdl().SetRenderDrawColor(w->renderer.get(), 0, 0, 0, 255);
    sdl().RenderClear(w->renderer.get());
    sdl().RenderCopy(w->renderer.get(), w->texture.get(), nullptr, &dst);
    sdl().RenderPresent(w->renderer.get());
}

void sdl_toggle_full_screen() {
    Window* w = state().window.get();
    if (!w) return;
    w->full_screen = !w->full_screen;
    sdl().SetWindowFullscreen(w->window.get(), w->full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fit(*w);
}

int button_bit(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        default:
            return 0;
    }
}

// What the rule of a poll makes of an SDL event.
QueuedInput queued_kind(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            return {InputKind::Close};
        case SDL_MOUSEMOTION:
            return {InputKind::Motion};
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int bit = button_bit(e.button.button);
            // A button the driver has no bit for only puts the pointer at its place.
            if (bit == 0) return {InputKind::Motion};
            return {e.type == SDL_MOUSEBUTTONDOWN ? InputKind::ButtonDown : InputKind::ButtonUp, bit};
        }
        case SDL_KEYDOWN:
            return {InputKind::Key};
        default:
            return {};
    }
}

// Hands one event to the devices. True when the program can see it.
bool deliver(Window& w, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            window_close_requested();
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                fit(w);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) redraw_window();
            return false;
        case SDL_MOUSEMOTION: {
            // Motion is counted in whole screen pixels from where the device
            // was, so that a program's own count of mickeys, held to the
            // screen as the device is, stays on the pixel under the host's
            // pointer whatever the window's size, the bars beside the
            // picture and the pointer's trips outside the window.
            const ScreenPixel p = window_to_screen(w.view, w.screen_w, w.screen_h, e.motion.x, e.motion.y);
            mouse_moved_to(p.x, p.y);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // A press where no motion came first (the pointer entered the
            // window) brings its own motion.
            const ScreenPixel p = window_to_screen(w.view, w.screen_w, w.screen_h, e.button.x, e.button.y);
            mouse_moved_to(p.x, p.y);
            const int bit = button_bit(e.button.button);
            if (e.type == SDL_MOUSEBUTTONDOWN)
                mouse_buttons_down(bit);
            else
                mouse_buttons_up(bit);
            return true;
        }
        case SDL_KEYDOWN:
            return keyboard_host_key_down(e.key.keysym.scancode, e.key.keysym.mod, e.key.repeat != 0);
        case SDL_KEYUP:
            keyboard_host_key_up(e.key.keysym.mod);
            return false;
        default:
            return false;
    }
}

// SDL's events go through a queue of the pump's own, a poll's worth at a
// time as the shared rule splits them; what one poll leaves waits at the
// front for the next.
bool sdl_pump() {
    Window* w = state().window.get();
    if (!w) return false;
    std::vector<SDL_Event>& queue = state().queue;
    SDL_Event e;
    while (queue.size() < kPollLookahead && sdl().PollEvent(&e)) queue.push_back(e);
    std::array<QueuedInput, kPollLookahead> kinds;
    for (size_t i = 0; i < queue.size(); ++i) kinds[i] = queued_kind(queue[i]);
    const size_t n = events_for_one_poll({kinds.data(), queue.size()});
    bool any = false;
    for (size_t i = 0; i < n; ++i) any = deliver(*w, queue[i]) || any;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
    // Events still queued make the next poll come without a rest.
    return any || !queue.empty();
}

// Rests until the clock reaches `until` or the window system has an event,
// which waits in the pump's queue. The window system is looked at every
// kLookUs: SDL's own blocking wait wakes itself by sending its window an
// event from a second connection, and such an event sent to a window just
// destroyed ends the process under Xlib (seen at a window's close on a
// loaded machine), so it is not used.
constexpr uint64_t kLookUs = 100000;  // ten looks a second while nothing happens

void rest_until(uint64_t until) {
    SdlBackend& s = state();
    for (uint64_t now = sdl_now_us(); now < until; now = sdl_now_us()) {
        if (s.window && s.queue.empty()) {
            SDL_Event e;
            if (sdl().PollEvent(&e) != 0) {
                // The look may have found the display gone, and its window let go.
                if (s.window) s.queue.push_back(e);
                return;
            }
        }
        if (!s.window || !s.queue.empty()) {
            std::this_thread::sleep_for(std::chrono::microseconds(until - now));
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(until - now, kLookUs)));
    }
}

void sdl_idle(uint64_t until_us) { rest_until(until_us); }

void sdl_sleep(uint64_t us) { rest_until(sdl_now_us() + us); }

int64_t sdl_calendar_us() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The user's mouse stays under the user's hand. A program counts motion
// from the top-left corner after a reset, so the device's distance from
// that corner comes as the first motion, and the program's pointer starts
// under the host's.
void sdl_place_pointer(int, int) {
    const int x = mouse_reported_x(), y = mouse_reported_y();
    mouse_moved(x, y, 4.0 * x, 4.0 * y);
}

}  // namespace

const Backend kSdlBackend = {
    .open_window = sdl_open_window,
    .close_window = sdl_close_window,
    .resize_screen = sdl_resize_screen,
    .set_caption = sdl_set_caption,
    .present = sdl_present,
    .toggle_full_screen = sdl_toggle_full_screen,
    .pump = sdl_pump,
    .idle = sdl_idle,
    .sleep = sdl_sleep,
    .now_us = sdl_now_us,
    .calendar_us = sdl_calendar_us,
    .place_pointer = sdl_place_pointer,
};

}  // namespace pc::detail

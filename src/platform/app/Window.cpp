#include "platform/app/Window.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#define PADDLEDUNK_X11_WATCH 1
#endif

namespace pd {

namespace {

#ifdef PADDLEDUNK_X11_WATCH
// Xlib's own handlers end the process at the first error (SDL's safety net hands every error
// on to them): a window destroyed by another client (BadWindow, BadDrawable) or a connection
// the server closed (the client killed) would end the run with nothing flushed. These only note
// what happened; the main loop then ends the run in order. Handlers are process-wide and take
// no context, so what they note lives here, for the one window a run has.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<int> lostHow{0};  // Window::Lost

int OnXError(::Display*, XErrorEvent* e) {
    if ((e->error_code == BadWindow || e->error_code == BadDrawable) &&
        e->resourceid == watchedWindow.load()) {
        int none = 0;
        lostHow.compare_exchange_strong(none, static_cast<int>(Window::Loss::Destroyed));
    }
    return 0;  // anything else is not worth ending a run for
}

int OnXIoError(::Display*) {
    lostHow.store(static_cast<int>(Window::Loss::Disconnected));
    return 0;
}

// Called after OnXIoError; returning (instead of exiting) leaves the connection marked dead, so
// every later Xlib call on it returns at once.
void OnXIoErrorExit(::Display*, void*) {}

// SDL loads libX11 itself at run time; the handlers are set through the very library it uses.
void WatchX11(SDL_Window* window, Log& log) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using SetError = XErrorHandler (*)(XErrorHandler);
    using SetIoError = XIOErrorHandler (*)(XIOErrorHandler);
    using SetIoExit = void (*)(::Display*, XIOErrorExitHandler, void*);
    auto setError = reinterpret_cast<SetError>(::dlsym(x11, "XSetErrorHandler"));
    auto setIoError = reinterpret_cast<SetIoError>(::dlsym(x11, "XSetIOErrorHandler"));
    auto setIoExit = reinterpret_cast<SetIoExit>(::dlsym(x11, "XSetIOErrorExitHandler"));
    watchedWindow.store(info.info.x11.window);
    lostHow.store(0);
    if (setError) setError(OnXError);
    // Without the exit hook (libX11 before 1.7) a lost connection still ends the process.
    if (setIoError && setIoExit) {
        setIoError(OnXIoError);
        setIoExit(info.info.x11.display, OnXIoErrorExit, nullptr);
    }
    if (!setError || !setIoExit) {
        log.Info("app: this libX11 cannot report a window destroyed from outside");
    }
    ::dlclose(x11);  // SDL holds its own reference
}
#endif
// A phone-shaped window that fits on the desktop, at most half the reference resolution.
void DefaultSize(int& w, int& h) {
    h = 960;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        h = std::min(h, usable.h * 85 / 100);
    }
    h = std::max(h, 320);
    w = h * 9 / 16;
    // The display's own shape when it is a phone's (9:16 to 9:21), so the view fills it.
    if (usable.w > 0 && usable.h > 0 && usable.h * 9 > usable.w * 16) {
        const bool tooTall = static_cast<long>(usable.h) * 9 > static_cast<long>(usable.w) * 21;
        w = tooTall ? h * 9 / 21 : static_cast<int>(static_cast<long>(h) * usable.w / usable.h);
    }
}
// Whether the machine has a GPU the window can draw with. Only a Linux desktop is asked: other
// systems (phones among them) always do, and an explicit SDL_RENDER_DRIVER is the user's choice.
bool HasGpuDevice() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        return true;
    }
    if (const char* chosen = std::getenv("SDL_RENDER_DRIVER"); chosen && *chosen) return true;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}
}  // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, Log& log, std::string& error,
                                     int width, int height) {
#if defined(__GLIBC__)
    // A resized window brings frame-sized blocks (tens of MB at 2000x3000). glibc raises its
    // mmap threshold each time such a block is freed, after which the next ones come from the
    // heap and stay there: a storm of resizes kept 20 MB for good. A fixed threshold sends
    // them back to the system as soon as they are freed (smaller blocks stay in the heap).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    std::unique_ptr<Window> win(new Window());
    int w = 0, h = 0;
    if (width > 0 && height > 0) {
        w = width;
        h = height;
    } else {
        DefaultSize(w, h);
    }
    win->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // A Linux desktop without a GPU device would get GL from the CPU (Mesa's llvmpipe): slower to
    // start and twice the memory of SDL's own software renderer, which draws this game easily.
    const bool cpuOnlyGl = !HasGpuDevice();
    if (!cpuOnlyGl) {
        win->renderer_ = SDL_CreateRenderer(win->window_, -1,
                                            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    } else {
        log.Info("app: no GPU device, drawing with the software renderer");
    }
    if (!win->renderer_) {
        // Virtual displays (dummy, offscreen, some X servers) have no GPU.
        if (!cpuOnlyGl) {
            log.Info(std::string("app: no accelerated renderer (") + SDL_GetError() +
                     "), drawing in software");
        }
        // Without that the software renderer would try to reach the window through GL again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        win->renderer_ = SDL_CreateRenderer(win->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!win->renderer_) {
        error = std::string("cannot make a renderer: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(win->renderer_, &info) == 0) {
        win->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        log.Info(std::string("app: renderer ") + info.name + (win->vsync_ ? " with vsync" : ""));
    }
    SDL_SetRenderDrawBlendMode(win->renderer_, SDL_BLENDMODE_BLEND);
    win->UpdateView();
#ifdef PADDLEDUNK_X11_WATCH
    WatchX11(win->window_, log);
#endif
    return win;
}

Window::Loss Window::Lost() const {
#ifdef PADDLEDUNK_X11_WATCH
    return static_cast<Loss>(lostHow.load());
#else
    return Loss::Intact;
#endif
}

Window::~Window() {
    // A window another client destroyed is gone already; its renderer's and window's own
    // teardown would only talk to a server that no longer knows them (or to a dead connection).
    if (Lost() != Loss::Intact) return;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool Window::UpdateView() {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    SDL_GetWindowSize(window_, &ww, &wh);
    const GameView fitted = GameView::Fit(ow, oh, ww, wh, gameW_, gameH_);
    if (gameW_ == 0) {
        // The first fit sets the game's screen for the whole run.
        gameW_ = fitted.w;
        gameH_ = fitted.h;
    }
    const bool changed = fitted.x != view_.x || fitted.y != view_.y || fitted.w != view_.w ||
                         fitted.h != view_.h || fitted.outputW != view_.outputW ||
                         fitted.outputH != view_.outputH || fitted.gameW != view_.gameW;
    view_ = fitted;
    return changed;
}

void Window::EndFrame() {
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetViewport(renderer_, nullptr);
}

bool Window::SetGameScreen(int w, int h) {
    if (w <= 0 || h <= 0 || (w == gameW_ && h == gameH_)) return false;
    gameW_ = w;
    gameH_ = h;
    UpdateView();
    return true;
}

void Window::BeginFrame() {
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (view_.w == view_.gameW && view_.h == view_.gameH) {
        const SDL_Rect rect{view_.x, view_.y, view_.w, view_.h};
        SDL_RenderSetViewport(renderer_, &rect);
    } else {
        // SDL scales the game's screen to the view and letterboxes it the same way Fit does;
        // everything is drawn (and cached) at the game's size whatever the window's.
        SDL_RenderSetLogicalSize(renderer_, view_.gameW, view_.gameH);
    }
}

}  // namespace pd

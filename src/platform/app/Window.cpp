#include "platform/app/Window.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

namespace pd {

namespace {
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
    return win;
}

Window::~Window() {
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

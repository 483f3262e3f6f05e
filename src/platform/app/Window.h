#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/input/GameView.h"

namespace pd {

class Log;

// The desktop window (or the phone's screen) and its renderer, with the game's 9:16 view
// letterboxed inside. Needs SDL's video subsystem.
class Window {
public:
    // Null and a reason when SDL can make no window or no renderer at all.
    // A size of 0 picks a phone shape that fits the desktop.
    static std::unique_ptr<Window> Open(const std::string& title, Log& log, std::string& error,
                                        int width = 0, int height = 0);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* Sdl() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    const GameView& View() const { return view_; }
    bool HasVsync() const { return vsync_; }
    // Fits the view to the window again (after a resize); true when it changed. The game's
    // screen keeps the size of the first fit: the view shows it scaled and letterboxed.
    bool UpdateView();
    // The game's screen takes another size (a stored fit made for another shape): the view
    // shows that shape, letterboxed. True when the view changed.
    bool SetGameScreen(int w, int h);
    int GameWidth() const { return gameW_; }
    int GameHeight() const { return gameH_; }
    // Black bars, then the view as the renderer's viewport.
    void BeginFrame();
    void Present() { SDL_RenderPresent(renderer_); }
    // Back to the whole output with no logical size: SDL's renderer rewrites finger events
    // relative to whatever viewport is set when they arrive, and the view maps them itself.
    void EndFrame();

    // Whether the window went away without being closed: destroyed by another client, or the
    // connection to the display lost (the client killed from outside). The run should end in
    // order then, and leave SDL's video as it is (see SDL_Quit's caller).
    enum class Loss { Intact, Destroyed, Disconnected };
    Loss Lost() const;

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    GameView view_;
    int gameW_ = 0, gameH_ = 0;  // the game's screen, fixed by the first fit
    bool vsync_ = false;
};

}  // namespace pd

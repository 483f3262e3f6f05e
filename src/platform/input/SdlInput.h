#pragma once
#include <SDL.h>

#include "platform/input/GameView.h"

namespace pd {

class Input;

// Turns SDL's events into the game's Input. Touches come as finger events only: with
// SDL_HINT_MOUSE_TOUCH_EVENTS on, the desktop mouse sends them too, and a phone's touches also
// arrive as mouse events that must not count twice. Call ConfigureHints before SDL_Init.
class SdlInput {
public:
    explicit SdlInput(Input& input) : input_(input) {}

    static void ConfigureHints();
    void SetView(const GameView& view) { view_ = view; }
    const GameView& View() const { return view_; }
    // True when the event was input and has been taken.
    bool Handle(const SDL_Event& event);

private:
    Input& input_;
    GameView view_;
};

}  // namespace pd

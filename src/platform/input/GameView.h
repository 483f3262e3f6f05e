#pragma once
#include "platform/core/Math.h"

namespace pd {

// Where the game's portrait view sits in a window: its rectangle in the renderer's output
// pixels (origin top left, as SDL counts them) and how many output pixels make a window point
// (2 on a high-DPI screen). Converts what SDL reports into the game's screen pixels, origin
// bottom left.
struct GameView {
    int x = 0, y = 0, w = 1080, h = 1920;
    int outputW = 1080, outputH = 1920;
    float pixelsPerPointX = 1, pixelsPerPointY = 1;
    // The game's screen in its own pixels, which the view shows scaled to w x h. It stays as it
    // was at start when the window is resized, so the game never has to lay itself out anew.
    int gameW = 1080, gameH = 1920;

    // The view centred in the output, bars round the rest. A first fit takes the output's own
    // shape for portrait shapes from 9:16 to 9:21 (phones' screens) and the nearest of those
    // beyond; given gameW x gameH, the largest rectangle of that shape. The game's screen is
    // the view itself unless gameW x gameH is given.
    static GameView Fit(int outputW, int outputH, int windowW, int windowH, int gameW = 0,
                        int gameH = 0);

    // A point in window coordinates (mouse events), in the game's screen pixels.
    Vec2 FromWindowPoint(float px, float py) const;
    // A point as a fraction of the window (finger events).
    Vec2 FromNormalized(float nx, float ny) const;
    bool Contains(Vec2 view) const {
        return view.x >= 0 && view.x <= static_cast<float>(gameW) && view.y >= 0 &&
               view.y <= static_cast<float>(gameH);
    }
    Vec2 Clamp(Vec2 view) const;

private:
    // Output pixels from the view's top-left corner to the game's pixels, origin bottom left.
    Vec2 ToGame(float ox, float oy) const;
};

}  // namespace pd

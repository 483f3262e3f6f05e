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

    // The largest 9:16 rectangle centred in the output; bars fill the rest.
    static GameView Fit(int outputW, int outputH, int windowW, int windowH);

    // A point in window coordinates (mouse events).
    Vec2 FromWindowPoint(float px, float py) const;
    // A point as a fraction of the window (finger events).
    Vec2 FromNormalized(float nx, float ny) const;
    bool Contains(Vec2 view) const {
        return view.x >= 0 && view.x <= w && view.y >= 0 && view.y <= h;
    }
    Vec2 Clamp(Vec2 view) const;
};

}  // namespace pd

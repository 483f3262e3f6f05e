/*
 * Places the game's portrait view in the output and maps input points into it. Fit chooses the
 * rectangle; FromWindowPoint and FromNormalized turn their points into output pixels from its
 * top-left corner, and ToGame scales those to the game's pixels and turns y upwards.
 */
#include "platform/input/GameView.h"

#include <algorithm>

namespace pd {

GameView GameView::Fit(int outputW, int outputH, int windowW, int windowH, int gameW, int gameH) {
    GameView v;
    // An output of size 0 counts as 1, which keeps w and h at 1 or more, so ToGame never divides
    // by zero.
    v.outputW = std::max(outputW, 1);
    v.outputH = std::max(outputH, 1);
    v.pixelsPerPointX =
        windowW > 0 ? static_cast<float>(v.outputW) / static_cast<float>(windowW) : 1.f;
    v.pixelsPerPointY =
        windowH > 0 ? static_cast<float>(v.outputH) / static_cast<float>(windowH) : 1.f;
    const long ow = v.outputW, oh = v.outputH;
    if (gameW > 0 && gameH > 0) {
        // Later fits keep the game's shape: the largest rectangle of it, bars round the rest.
        if (ow * gameH <= oh * gameW) {
            v.w = v.outputW;
            v.h = static_cast<int>(std::max(1L, ow * gameH / gameW));
        } else {
            v.h = v.outputH;
            v.w = static_cast<int>(std::max(1L, oh * gameW / gameH));
        }
    } else if (ow * 16 > oh * 9) {  // wider than 9:16
        // An output of 1920x1080 gives h 1080 and w 607 (607.5 cut off), and x becomes 656.
        v.h = v.outputH;
        v.w = static_cast<int>(std::max(1L, oh * 9 / 16));
    } else if (ow * 21 < oh * 9) {  // taller than 9:21
        v.w = v.outputW;
        // An output of 1080x3000 gives h 2520, with y at 240.
        v.h = static_cast<int>(std::max(1L, ow * 21 / 9));
    } else {  // a phone's shape: the view fills it
        v.w = v.outputW;
        v.h = v.outputH;
    }
    v.w = std::min(v.w, v.outputW);
    v.h = std::min(v.h, v.outputH);
    v.x = (v.outputW - v.w) / 2;
    v.y = (v.outputH - v.h) / 2;
    v.gameW = gameW > 0 ? gameW : v.w;
    v.gameH = gameH > 0 ? gameH : v.h;
    return v;
}

Vec2 GameView::FromWindowPoint(float px, float py) const {
    const float ox = px * pixelsPerPointX - static_cast<float>(x);
    const float oy = py * pixelsPerPointY - static_cast<float>(y);
    return ToGame(ox, oy);
}

Vec2 GameView::FromNormalized(float nx, float ny) const {
    const float ox = nx * static_cast<float>(outputW) - static_cast<float>(x);
    const float oy = ny * static_cast<float>(outputH) - static_cast<float>(y);
    return ToGame(ox, oy);
}

// The top edge (oy 0) becomes gameH and the bottom edge (oy h) becomes 0. Points over the bars
// come out below 0 or beyond the game's size, which is how Contains tells them apart.
Vec2 GameView::ToGame(float ox, float oy) const {
    const float sx = static_cast<float>(gameW) / static_cast<float>(w);
    const float sy = static_cast<float>(gameH) / static_cast<float>(h);
    return {ox * sx, static_cast<float>(gameH) - oy * sy};
}

Vec2 GameView::Clamp(Vec2 view) const {
    return {std::clamp(view.x, 0.f, static_cast<float>(gameW)),
            std::clamp(view.y, 0.f, static_cast<float>(gameH))};
}

}  // namespace pd

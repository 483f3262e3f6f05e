#pragma once
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/render/DrawList.h"

// Small drawing helpers the renderer's parts share; inline, as they run for every draw.
namespace pd::sdl {

inline Uint8 To8(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}
inline SDL_Color ToSdl(Color c) {
    return {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
}
inline Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

inline bool OffScreen(const SDL_FRect& d, int screenW, int screenH) {
    return d.x >= static_cast<float>(screenW) || d.y >= static_cast<float>(screenH) ||
           d.x + d.w <= 0 || d.y + d.h <= 0;
}

// A tinted copy; opaque ones are copied without blending, which the software renderer does
// much faster.
inline void Copy(DrawList& out, SDL_Texture* tex, uint64_t content, const SDL_Rect* src,
                 const SDL_FRect& dst, Color color, bool opaque) {
    const SDL_Color c = ToSdl(color);
    if (c.a == 0 || !tex) return;
    out.Copy(tex, content, src, dst, c,
             opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

}  // namespace pd::sdl

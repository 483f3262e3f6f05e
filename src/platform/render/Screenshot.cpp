#include "platform/render/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace pd {

bool SaveScreenshot(SDL_Renderer* renderer, const std::string& pngPath, std::string& error) {
    if (!renderer) {
        error = "no renderer";
        return false;
    }
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) {
        error = SDL_GetError();
        return false;
    }
    // Reading takes the viewport in output pixels; the whole output is room enough for it
    // whatever logical size letterboxes the view.
    SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!all) {
        error = SDL_GetError();
        return false;
    }
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, all->pixels,
                                   all->pitch) == 0;
    if (!ok) error = SDL_GetError();
    if (ok) {
        SDL_Rect viewport;
        float sx = 1, sy = 1;
        SDL_RenderGetViewport(renderer, &viewport);
        SDL_RenderGetScale(renderer, &sx, &sy);
        int w = static_cast<int>(std::floor(static_cast<float>(viewport.w) * sx));
        int h = static_cast<int>(std::floor(static_cast<float>(viewport.h) * sy));
        w = w > 0 ? std::min(w, ow) : ow;
        h = h > 0 ? std::min(h, oh) : oh;
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(all->pixels, w, h, 32, all->pitch,
                                                               SDL_PIXELFORMAT_ARGB8888);
        ok = view && IMG_SavePNG(view, pngPath.c_str()) == 0;
        if (!ok) error = std::string("cannot write ") + pngPath + ": " + SDL_GetError();
        if (view) SDL_FreeSurface(view);
    }
    SDL_FreeSurface(all);
    return ok;
}

}  // namespace pd

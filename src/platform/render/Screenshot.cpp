#include "platform/render/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/FileIo.h"

namespace pd {

namespace {

// An SDL stream that appends to a string: the PNG is made in memory and written with checks
// SDL_image does not make (a full disk would otherwise leave an empty file and no error).
SDL_RWops* StringWriter(std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
        const auto* s = static_cast<std::string*>(ctx->hidden.unknown.data1);
        return whence == RW_SEEK_CUR && offset == 0 ? static_cast<Sint64>(s->size()) : -1;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* ptr, size_t size, size_t num) -> size_t {
        static_cast<std::string*>(ctx->hidden.unknown.data1)
            ->append(static_cast<const char*>(ptr), size * num);
        return num;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

}  // namespace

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
    // The whole output is room enough for the viewport whatever logical size letterboxes it.
    SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!all) {
        error = SDL_GetError();
        return false;
    }
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, all->pixels,
                                   all->pitch) == 0;
    if (!ok) error = SDL_GetError();
    std::string png;
    if (ok) {
        // Reading with no rectangle takes the viewport, letterbox offset and all, into the
        // buffer's top-left corner; its size comes back in logical pixels when a logical size
        // scales the view.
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
        SDL_RWops* out = view ? StringWriter(png) : nullptr;
        ok = out && IMG_SavePNG_RW(view, out, 1) == 0;
        if (!ok) error = std::string("cannot encode ") + pngPath + ": " + SDL_GetError();
        if (view) SDL_FreeSurface(view);
    }
    SDL_FreeSurface(all);
    if (ok) {
        error = WriteWholeFile(pngPath, png);
        ok = error.empty();
    }
    return ok;
}

}  // namespace pd

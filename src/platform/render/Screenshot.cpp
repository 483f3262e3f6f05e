#include "platform/render/Screenshot.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/FileIo.h"

namespace pd {

namespace {

// The PNG is made in memory and written with checks of our own (a full disk would otherwise
// leave an empty file and no error).
bool EncodePng(const void* pixels, int pitch, int w, int h, std::string& png, std::string& why) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    // ARGB8888 is a 32-bit word: its bytes in memory run B, G, R, A on a little-endian machine.
    image.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    png_alloc_size_t size = 0;
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels, pitch, nullptr) != 0;
    if (ok) {
        png.resize(size);
        ok = png_image_write_to_memory(&image, png.data(), &size, 0, pixels, pitch, nullptr) != 0;
    }
    png.resize(ok ? size : 0);
    if (!ok) why = image.message;
    png_image_free(&image);
    return ok;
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
        std::string why;
        ok = EncodePng(all->pixels, all->pitch, w, h, png, why);
        if (!ok) error = "cannot encode " + pngPath + ": " + why;
    }
    SDL_FreeSurface(all);
    if (ok) {
        error = WriteWholeFile(pngPath, png);
        ok = error.empty();
    }
    return ok;
}

}  // namespace pd

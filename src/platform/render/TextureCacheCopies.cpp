#include <SDL.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "platform/render/PngFile.h"
#include "platform/render/SdlDraw.h"
#include "platform/render/TextureCache.h"
#include "platform/render/TextureCacheParts.h"

// Copies of a texture at the sizes and tints it is drawn at, made once a size has held, and the
// drawing of a picture from its copy or the texture itself.
namespace pd {

namespace {

// The software renderer scales slowly (and worse, with a colour, much slower), so a sprite
// drawn at the same size for this many frames gets a copy at that size; a sprite being
// tweened changes size every frame and is scaled as it is drawn instead.
constexpr int kSettleFrames = 3;

// Multiplies every pixel by an ARGB tint, as the blitter modulates a copy (an alpha of 0 in
// the tint leaves the alpha alone).
void Tint(SDL_Surface* s, Uint32 tint) {
    if (tint == 0xFFFFFFFF || tint == 0x00FFFFFF) return;
    const Uint32 ta = (tint >> 24) == 0 ? 255 : tint >> 24;
    const Uint32 tr = (tint >> 16) & 0xFF, tg = (tint >> 8) & 0xFF, tb = tint & 0xFF;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = row[x];
            row[x] = (((p >> 24) * ta / 255) << 24) | ((((p >> 16) & 0xFF) * tr / 255) << 16) |
                     ((((p >> 8) & 0xFF) * tg / 255) << 8) | ((p & 0xFF) * tb / 255);
        }
    }
}

// A texture without an alpha channel of an opaque picture.
SDL_Texture* OpaqueTexture(SDL_Renderer* renderer, SDL_Surface* s) {
    SDL_Texture* tex =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
    if (tex && SDL_UpdateTexture(tex, nullptr, s->pixels, s->pitch) != 0) {
        SDL_DestroyTexture(tex);
        return nullptr;
    }
    if (tex) SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    return tex;
}

}  // namespace

bool ScaleInto(SDL_Surface* from, const TextureCache::CopyKey& key, SDL_Surface* s, int& inset,
               int& corner) {
    if (SDL_SoftStretchLinear(from, nullptr, s, nullptr) != 0) return false;
    Tint(s, key.tint);
    corner = 0;
    inset = (key.tint >> 24) == 0 ? 0 : OpaqueInset(s, corner);
    return true;
}
SDL_Surface* ScaledPixels(SDL_Surface* from, const TextureCache::CopyKey& key, int& inset,
                          int& corner) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s && !ScaleInto(from, key, s, inset, corner)) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

SDL_Surface* TextureCache::LockPixels(Texture& t) {
    if (t.pixels) return t.pixels;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t.tex, nullptr, &pixels, &pitch) != 0) return nullptr;
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(pixels, t.pixelW, t.pixelH, 32, pitch,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!from) SDL_UnlockTexture(t.tex);
    return from;
}

void TextureCache::UnlockPixels(Texture& t, SDL_Surface* from) {
    if (!from || from == t.pixels) return;
    SDL_FreeSurface(from);
    SDL_UnlockTexture(t.tex);
}

// Takes the copy's pixels, made by ScaledPixels.
void TextureCache::AdoptScaled(ScaledCopy& copy, const CopyKey& key, SDL_Surface* s, int inset,
                               int corner) {
    if (!s) return;
    copy.tex = (key.tint >> 24) == 0 ? OpaqueTexture(renderer_, s) : Upload(s);
    copy.opaqueInset = inset;
    copy.opaqueCorner = corner;
    SDL_FreeSurface(s);
    if (copy.tex) ++texturesMade_;
}

void TextureCache::MakeScaled(Texture& t, ScaledCopy& copy, const CopyKey& key) {
    SDL_Surface* from = t.pixels;
    // A texture held smaller than its art is no source for a larger copy: the file is, read
    // straight at the copy's size where that is no larger than the art.
    SDL_Surface* whole = nullptr;
    SDL_Surface* s = nullptr;
    if ((key.w > t.pixelW || key.h > t.pixelH) && (t.pixelW < t.w || t.pixelH < t.h)) {
        ++textureLoads_;
        const std::string file = (assetDir_ / "sprites" / (t.file + ".png")).string();
        const bool withinArt = key.w <= t.w && key.h <= t.h;
        if (withinArt) {
            s = ReadPngArgbAt(file, key.w, key.h);
        } else {
            whole = ReadPngArgb(file);
        }
        // Unreadable now: made from the texture after all.
        SDL_Surface* read = withinArt ? s : whole;
        if (read && (t.content & 1) != 0) {
            MirrorArgb(read->pixels, read->pitch, read->pixels, read->pitch, read->w, read->h);
        }
        if (whole) from = whole;
    }
    if (!from && !s) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(t.tex, nullptr, &pixels, &pitch) != 0) return;
        from = SDL_CreateRGBSurfaceWithFormatFrom(pixels, t.pixelW, t.pixelH, 32, pitch,
                                                  SDL_PIXELFORMAT_ARGB8888);
        if (!from) return SDL_UnlockTexture(t.tex);
    }
    bool ready = s != nullptr;
    if (!s) {
        s = SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_ARGB8888);
        ready = s && SDL_SoftStretchLinear(from, nullptr, s, nullptr) == 0;
    }
    if (ready) {
        Tint(s, key.tint);
        const bool alphaApart = (key.tint >> 24) == 0;
        copy.tex = alphaApart ? OpaqueTexture(renderer_, s) : Upload(s);
        copy.opaqueInset = alphaApart ? 0 : OpaqueInset(s, copy.opaqueCorner);
    }
    if (s) SDL_FreeSurface(s);
    if (whole) {
        SDL_FreeSurface(whole);
    } else if (from && from != t.pixels) {
        SDL_FreeSurface(from);
        SDL_UnlockTexture(t.tex);
    }
    if (copy.tex) ++texturesMade_;
}

// An unscaled copy: the opaque inside without blending, the border strips and the corners
// blended.
void TextureCache::CopyUnscaled(DrawList& out, SDL_Texture* tex, uint64_t content, int inset,
                                int corner, const SDL_FRect& dst, Color color) {
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    if (inset <= 0 || sdl::To8(color.a) != 255) {
        return sdl::Copy(out, tex, content, nullptr, dst, color, inset == 0);
    }
    const auto piece = [&](const SDL_Rect& r, bool opaque) {
        if (r.w <= 0 || r.h <= 0) return;
        sdl::Copy(out, tex, content, &r,
                  {dst.x + static_cast<float>(r.x), dst.y + static_cast<float>(r.y),
                   static_cast<float>(r.w), static_cast<float>(r.h)},
                  color, opaque);
    };
    const int i = inset, c = std::max(corner, inset), k = c - i;
    piece({i, c, w - 2 * i, h - 2 * c}, true);
    piece({c, i, w - 2 * c, k}, true);
    piece({c, h - c, w - 2 * c, k}, true);
    for (const SDL_Rect& r : {SDL_Rect{i, i, k, k}, SDL_Rect{w - c, i, k, k},
                              SDL_Rect{i, h - c, k, k}, SDL_Rect{w - c, h - c, k, k}}) {
        piece(r, false);
    }
    for (const SDL_Rect& r : {SDL_Rect{0, 0, w, i}, SDL_Rect{0, h - i, w, i},
                              SDL_Rect{0, i, i, h - 2 * i}, SDL_Rect{w - i, i, i, h - 2 * i}}) {
        piece(r, false);
    }
}

// The copy a picture drawn at a size and colour is drawn from; false where it is drawn from the
// texture itself or not at all.
bool TextureCache::KeyFor(const Texture& t, const SDL_FRect& dst, Color color, CopyKey& key) {
    const SDL_Color c = sdl::ToSdl(color);
    key.w = static_cast<int>(std::lround(dst.w));
    key.h = static_cast<int>(std::lround(dst.h));
    if (key.w <= 0 || key.h <= 0 || c.a == 0) return false;
    key.tint = (Uint32{c.a} << 24) | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
    if (key.w == t.pixelW && key.h == t.pixelH && key.tint == 0xFFFFFFFF) return false;
    // Alpha apart: see CopyKey.
    if (t.opaqueInset == 0 && c.a != 255) key.tint &= 0xFFFFFF;
    return true;
}

void TextureCache::Draw(DrawList& out, Texture& t, const SDL_FRect& dst, Color color) {
    if (!t.scalable) {
        return sdl::Copy(out, t.tex, t.content, nullptr, dst, color, t.opaqueInset == 0);
    }
    CopyKey key;
    const bool copied = KeyFor(t, dst, color, key);
    const int w = key.w, h = key.h;
    if (w <= 0 || h <= 0 || sdl::ToSdl(color).a == 0) return;
    const SDL_FRect snapped{std::round(dst.x), std::round(dst.y), static_cast<float>(w),
                            static_cast<float>(h)};
    if (t.lastDrawn != frame_) {
        t.newlyShown = t.lastDrawn + 1 < frame_;
        t.lastDrawn = frame_;
    }
    if (!copied) {
        t.drawnWhole = frame_;
        return CopyUnscaled(out, t.tex, t.content, t.opaqueInset, t.opaqueCorner, snapped, color);
    }
    const bool native = w == t.pixelW && h == t.pixelH;
    const bool alphaApart = (key.tint >> 24) == 0;
    if (const ScaledCopy* copy = Settled(t, key)) {
        const Color rest{1, 1, 1, alphaApart ? color.a : 1.f};
        return CopyUnscaled(out, copy->tex, t.content, copy->opaqueInset, copy->opaqueCorner,
                            snapped, rest);
    }
    if (collecting_) return;  // the copy is made before the list is written again
    if (native) {
        t.drawnWhole = frame_;
        return CopyUnscaled(out, t.tex, t.content, t.opaqueInset, t.opaqueCorner, snapped, color);
    }
    // A tint being tweened never settles: a copy at the size alone is tinted as it is drawn.
    if (const ScaledCopy* plain = key.tint != 0xFFFFFFFF ? Settled(t, {w, h}) : nullptr) {
        return CopyUnscaled(out, plain->tex, t.content, plain->opaqueInset, plain->opaqueCorner,
                            snapped, color);
    }
    t.drawnWhole = frame_;
    if (t.newlyShown) newlyScaled_ += static_cast<long>(w) * h;
    sdl::Copy(out, t.tex, t.content, nullptr, dst, color, t.opaqueInset == 0);
}

const TextureCache::ScaledCopy* TextureCache::Settled(Texture& t, const CopyKey& key) {
    ScaledCopy& copy = t.scaled[key];
    // Frames in a row: a tween that comes back to the same size or tint every cycle (a burst
    // fading out again and again) would otherwise end with a copy at each of its steps.
    if (copy.lastFrame != frame_) {
        copy.framesSeen = copy.lastFrame + 1 == frame_ ? copy.framesSeen + 1 : 1;
        copy.lastFrame = frame_;
    }
    if (collecting_) {
        // A copy larger than a texture held small is read from its file once it has settled:
        // not at the change.
        const bool fromFile =
            (key.w > t.pixelW || key.h > t.pixelH) && (t.pixelW < t.w || t.pixelH < t.h);
        if (!copy.tex && !fromFile && (!collectNewOnly_ || t.newlyShown)) {
            collected_.emplace_back(&t, key);
        }
        return copy.tex ? &copy : nullptr;
    }
    // A new scene's pictures all settle in the same frame; making every copy then would drop
    // it, so a frame makes about half a screen of them and the rest wait a frame or two.
    if (!copy.tex && copy.framesSeen >= kSettleFrames && scaledBudget_ > 0) {
        scaledBudget_ -= static_cast<long>(key.w) * key.h;
        MakeScaled(t, copy, key);
    }
    return copy.tex ? &copy : nullptr;
}

}  // namespace pd

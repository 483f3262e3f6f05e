#include <algorithm>
#include <functional>
#include <limits>

#include "platform/core/Log.h"
#include "platform/render/TextureCache.h"
#include "platform/render/TextureCacheParts.h"

// Sprite files read into textures: a frame's wanted files together on a few threads, largest
// first, where the renderer allows straight into textures made for them.
namespace pd {

int OpaqueInset(const void* pixels, int pitch, int width, int height, int& corner) {
    constexpr int kMaxInset = 8;
    // For each inset, the corner squares that hold every other pixel not opaque.
    std::array<int, kMaxInset + 1> corners{};
    bool any = false;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitch);
        const int dy = std::min(y, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) == 0xFF) continue;
            any = true;
            const int dx = std::min(x, width - 1 - x);
            const int inside = std::min(dx, dy), along = std::max(dx, dy) + 1;
            for (int i = 0; i <= std::min(inside, kMaxInset); ++i) {
                corners[i] = std::max(corners[i], along);
            }
        }
    }
    corner = 0;
    if (!any) return 0;
    const long long w = width, h = height;
    int best = -1;
    long long bestBlended = w * h;
    // From an inset of 1: an inset of 0 means the whole picture is opaque.
    for (int i = 1; i <= kMaxInset; ++i) {
        const int c = std::max(corners[i], i);
        if (2 * c >= std::min(width, height)) continue;
        const long long blended = 2LL * i * (w + h) - 4LL * i * i + 4LL * (c - i) * (c - i);
        if (blended < bestBlended) {
            bestBlended = blended;
            best = i;
            corner = c;
        }
    }
    if (best < 0) corner = 0;
    return best;
}
int OpaqueInset(const SDL_Surface* s, int& corner) {
    return OpaqueInset(s->pixels, s->pitch, s->w, s->h, corner);
}

bool TextureCache::StartDecodes(long pixels) {
    FinishDecodes();
    if (decodes_.empty()) return false;
    std::sort(decodes_.begin(), decodes_.end(),
              [](const Decoded& a, const Decoded& b) { return a.fileBytes > b.fileBytes; });
    decoding_ = std::make_unique<Decoding>();
    AdvanceDecodes(pixels);
    return true;
}

long TextureCache::AdvanceDecodes(long pixels) {
    if (!decoding_) return pixels;
    Decoding& run = *decoding_;
    while (run.prepared < decodes_.size() && pixels > 0) {
        Decoded& d = decodes_[run.prepared++];
        Prepare(d);
        if (d.direct) pixels -= static_cast<long>(d.png.Width()) * d.png.Height();
    }
    run.workers.HandOver(run.prepared, [this](size_t i) { decodes_[i].Decode(assetDir_); });
    return pixels;
}

bool TextureCache::DecodesReady() const {
    return !decoding_ || decoding_->workers.Done(decodes_.size());
}

void TextureCache::FinishDecodes() {
    if (!decoding_) return;
    AdvanceDecodes(std::numeric_limits<long>::max());
    decoding_->workers.Join();
    decoding_.reset();
    for (Decoded& d : decodes_) Keep(d);
    decodes_.clear();
}

// The largest files go first. Their textures are made a batch at a time, each batch decoded on
// a few threads while the next is made: a first frame does not make every texture before the
// first file is read.
void TextureCache::DecodeWanted() {
    if (!StartDecodes(kBatchPixels)) return;
    while (decoding_->prepared < decodes_.size()) AdvanceDecodes(kBatchPixels);
    FinishDecodes();
}

// On the renderer's thread: where textures can be written, makes and locks the ones the file
// is to be read into. A file that cannot be opened is read the ordinary way, and reported.
void TextureCache::Prepare(Decoded& d) {
    if (!readsBack_ || !d.png.Open((assetDir_ / "sprites" / (d.path + ".png")).string())) return;
    d.Size(d.png);
    bool made = true;
    for (int k = 0; k < 2 && made; ++k) {
        if (!d.wanted[k]) continue;
        d.into[k] = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, d.outW, d.outH);
        made = d.into[k] && SDL_LockTexture(d.into[k], nullptr, &d.at[k], &d.pitch[k]) == 0;
    }
    if (made) {
        d.direct = true;
        return;
    }
    for (SDL_Texture*& t : d.into) {
        if (t) SDL_DestroyTexture(t);
        t = nullptr;
    }
    d.png = PngReader();
}

// Makes the textures of a decoded file and caches them, the placeholder for a missing one.
void TextureCache::Keep(Decoded& d) {
    for (int k = 0; k < 2; ++k) {
        if (!d.wanted[k]) continue;
        ++textureLoads_;
        Texture t;
        if (d.direct) {
            SDL_UnlockTexture(d.into[k]);
            if (d.read) {
                t = Adopt(d.into[k], d.outW, d.outH, d.opaqueInset);
            } else {
                SDL_DestroyTexture(d.into[k]);
            }
            d.into[k] = nullptr;
        } else {
            t = MakeTexture(d.copies[k], d.opaqueInset);
        }
        if (t.tex) {
            t.w = d.artW;
            t.h = d.artH;
            t.file = d.path;
        }
        t.opaqueCorner = d.opaqueCorner;
        t.content = std::hash<std::string>{}(d.path) * 2 + static_cast<uint64_t>(k);
        d.copies[k] = nullptr;
        if (!t.tex) {
            if (reportedMissing_.insert(d.path).second && log_) {
                log_->Error("missing sprite \"" + d.path + "\"");
            }
            t = placeholder_;
        }
        textures_[k].emplace(d.path, t);
    }
    d.Release();
}

// A texture holding a sprite's pixels, made into the cache's own.
TextureCache::Texture TextureCache::Adopt(SDL_Texture* tex, int pixelW, int pixelH,
                                          int opaqueInset) {
    Texture t;
    t.tex = tex;
    t.pixelW = t.w = pixelW;
    t.pixelH = t.h = pixelH;
    t.opaqueInset = opaqueInset;
    ++texturesMade_;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    t.scalable = keepScaledCopies_;
    return t;
}

// Takes the surface: kept for scaled copies only where the texture cannot give its pixels back.
TextureCache::Texture TextureCache::MakeTexture(SDL_Surface* s, int opaqueInset) {
    Texture t;
    if (!s) return t;
    SDL_Texture* tex = Upload(s);
    if (tex) t = Adopt(tex, s->w, s->h, opaqueInset);
    if (tex && keepScaledCopies_ && !readsBack_) {
        t.pixels = s;
    } else {
        SDL_FreeSurface(s);
    }
    return t;
}

// A texture of a surface's pixels; one whose pixels can be read back where the renderer allows.
SDL_Texture* TextureCache::Upload(SDL_Surface* s) {
    if (!readsBack_) return SDL_CreateTextureFromSurface(renderer_, s);
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    if (tex && SDL_UpdateTexture(tex, nullptr, s->pixels, s->pitch) != 0) {
        SDL_DestroyTexture(tex);
        return nullptr;
    }
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    return tex;
}

}  // namespace pd

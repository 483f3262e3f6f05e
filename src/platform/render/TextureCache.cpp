#include "platform/render/TextureCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Threads.h"
#include "platform/render/PngFile.h"
#include "platform/render/SdlDraw.h"

namespace pd {

namespace {

// The software renderer scales slowly (and worse, with a colour, much slower), so a sprite
// drawn at the same size for this many frames gets a copy at that size; a sprite being
// tweened changes size every frame and is scaled as it is drawn instead.
constexpr int kSettleFrames = 3;
constexpr uint64_t kScaledKeepFrames = 120;
// Sprite files first drawn in the same frame are decoded on up to this many threads.
constexpr unsigned kMaxDecoders = 4;

// How far in from the edges the pixels of an ARGB surface are all opaque, and the side of
// the corner squares left out of that (see Texture): the inset and corner that leave the
// fewest pixels to blend.
int OpaqueInset(SDL_Surface* s, int& corner) {
    constexpr int kMaxInset = 8;
    // For each inset, the corner squares that hold every other pixel not opaque.
    std::array<int, kMaxInset + 1> corners{};
    bool any = false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        const int dy = std::min(y, s->h - 1 - y);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] >> 24) == 0xFF) continue;
            any = true;
            const int dx = std::min(x, s->w - 1 - x);
            const int inside = std::min(dx, dy), along = std::max(dx, dy) + 1;
            for (int i = 0; i <= std::min(inside, kMaxInset); ++i) {
                corners[i] = std::max(corners[i], along);
            }
        }
    }
    corner = 0;
    if (!any) return 0;
    const long long w = s->w, h = s->h;
    int best = -1;
    long long bestBlended = w * h;
    // From an inset of 1: an inset of 0 means the whole picture is opaque.
    for (int i = 1; i <= kMaxInset; ++i) {
        const int c = std::max(corners[i], i);
        if (2 * c >= std::min(s->w, s->h)) continue;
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

// One sprite file read and made ready for textures, which may happen on a worker thread: it
// touches no renderer and nothing shared.
struct TextureCache::Decoded {
    std::string path;
    std::array<bool, 2> wanted{false, false};  // plain, mirrored
    uintmax_t fileBytes = 0;
    std::array<SDL_Surface*, 2> copies{nullptr, nullptr};
    int opaqueInset = -1;
    int opaqueCorner = 0;

    void Decode(const std::filesystem::path& assetDir) {
        bool hasAlpha = true;
        SDL_Surface* plain =
            ReadPngArgb((assetDir / "sprites" / (path + ".png")).string(), &hasAlpha);
        if (!plain) return;
        if (wanted[1]) copies[1] = MirroredArgb(plain);
        if (wanted[0]) {
            copies[0] = plain;
        } else {
            SDL_FreeSurface(plain);
        }
        // Mirroring keeps the distance to the nearest edge, so either copy tells.
        SDL_Surface* any = copies[0] ? copies[0] : copies[1];
        if (any) opaqueInset = hasAlpha ? OpaqueInset(any, opaqueCorner) : 0;
    }
    void Release() {
        for (SDL_Surface*& c : copies) {
            if (c) SDL_FreeSurface(c);
            c = nullptr;
        }
    }
};

void TextureCache::Texture::Release() {
    for (auto& [_, c] : scaled) {
        if (c.tex) SDL_DestroyTexture(c.tex);
    }
    scaled.clear();
    if (tex) SDL_DestroyTexture(tex);
    if (pixels) SDL_FreeSurface(pixels);
    tex = nullptr;
    pixels = nullptr;
}

TextureCache::TextureCache(SDL_Renderer* renderer, std::filesystem::path assetDir)
    : renderer_(renderer), assetDir_(std::move(assetDir)) {
    SDL_RendererInfo info;
    keepScaledCopies_ =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    MakePlaceholder();
}

TextureCache::~TextureCache() {
    for (auto& cache : textures_) {
        for (auto& [_, t] : cache) {
            if (t.tex != placeholder_.tex) t.Release();
        }
    }
    placeholder_.Release();
}

void TextureCache::BeginFrame(Log& log) {
    ++frame_;
    log_ = &log;
}

void TextureCache::MakePlaceholder() {
    constexpr int kSide = 16, kCell = 4;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSide; ++x) {
            row[x] = ((x / kCell + y / kCell) % 2) ? 0xFF000000u : 0xFFFF00FFu;
        }
    }
    placeholder_.tex = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (!placeholder_.tex) return;
    SDL_SetTextureScaleMode(placeholder_.tex, SDL_ScaleModeNearest);  // a crisp checker
    placeholder_.pixelW = placeholder_.pixelH = kSide;
    placeholder_.w = placeholder_.h = static_cast<int>(kPixelsPerUnit);
    placeholder_.opaqueInset = 0;
}

TextureCache::Texture& TextureCache::Get(const std::string& path, bool mirrored) {
    auto& cache = textures_[mirrored ? 1 : 0];
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    Decoded d;
    d.path = path;
    d.wanted[mirrored ? 1 : 0] = true;
    d.Decode(assetDir_);
    Keep(d);
    return cache.find(path)->second;
}

void TextureCache::Want(const std::string& path, bool mirrored) {
    if (path.empty() || textures_[mirrored ? 1 : 0].contains(path)) return;
    auto it = std::find_if(decodes_.begin(), decodes_.end(),
                           [&](const Decoded& d) { return d.path == path; });
    if (it == decodes_.end()) {
        it = decodes_.emplace(decodes_.end());
        it->path = path;
        std::error_code error;
        const auto bytes =
            std::filesystem::file_size(assetDir_ / "sprites" / (path + ".png"), error);
        it->fileBytes = error ? 0 : bytes;
    }
    it->wanted[mirrored ? 1 : 0] = true;
}

// The largest files go first, and each one's textures are made here as soon as it is decoded:
// a first frame waits for its largest picture rather than for all of them in turn.
void TextureCache::DecodeWanted() {
    if (decodes_.empty()) return;
    std::sort(decodes_.begin(), decodes_.end(),
              [](const Decoded& a, const Decoded& b) { return a.fileBytes > b.fileBytes; });
    const size_t n = decodes_.size();
    const unsigned workers = kHasThreads
                                 ? std::min({kMaxDecoders, static_cast<unsigned>(n),
                                             std::max(1u, std::thread::hardware_concurrency())})
                                 : 1;
    if (workers <= 1) {
        for (Decoded& d : decodes_) {
            d.Decode(assetDir_);
            Keep(d);
        }
        decodes_.clear();
        return;
    }
#if PD_HAS_THREADS
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<size_t> done, taken;
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                for (size_t i; (i = next.fetch_add(1)) < n;) {
                    decodes_[i].Decode(assetDir_);
                    {
                        const std::lock_guard lock(mutex);
                        done.push_back(i);
                    }
                    ready.notify_one();
                }
                SDL_TLSCleanup();  // a failed read leaves SDL's error text with the thread
            });
        }
        for (size_t kept = 0; kept < n;) {
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return !done.empty(); });
                taken.swap(done);
            }
            for (size_t i : taken) Keep(decodes_[i]);
            kept += taken.size();
            taken.clear();
        }
    }
#endif
    decodes_.clear();
}

// Makes the textures of a decoded file and caches them, the placeholder for a missing one.
void TextureCache::Keep(Decoded& d) {
    for (int k = 0; k < 2; ++k) {
        if (!d.wanted[k]) continue;
        ++textureLoads_;
        Texture t = MakeTexture(d.copies[k], d.opaqueInset);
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

// Takes the surface: kept for scaled copies where they are made, freed otherwise.
TextureCache::Texture TextureCache::MakeTexture(SDL_Surface* s, int opaqueInset) {
    Texture t;
    if (!s) return t;
    t.tex = SDL_CreateTextureFromSurface(renderer_, s);
    t.pixelW = t.w = s->w;
    t.pixelH = t.h = s->h;
    t.opaqueInset = opaqueInset;
    if (t.tex) {
        ++texturesMade_;
        SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    }
    if (t.tex && keepScaledCopies_) {
        t.pixels = s;
    } else {
        SDL_FreeSurface(s);
    }
    return t;
}

void TextureCache::MakeScaled(const Texture& t, ScaledCopy& copy, const CopyKey& key) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    if (SDL_SoftStretchLinear(t.pixels, nullptr, s, nullptr) == 0) {
        Tint(s, key.tint);
        const bool alphaApart = (key.tint >> 24) == 0;
        copy.tex =
            alphaApart ? OpaqueTexture(renderer_, s) : SDL_CreateTextureFromSurface(renderer_, s);
        copy.opaqueInset = alphaApart ? 0 : OpaqueInset(s, copy.opaqueCorner);
    }
    SDL_FreeSurface(s);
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

void TextureCache::Draw(DrawList& out, Texture& t, const SDL_FRect& dst, Color color) {
    if (!t.pixels) return sdl::Copy(out, t.tex, t.content, nullptr, dst, color, t.opaqueInset == 0);
    const int w = static_cast<int>(std::lround(dst.w));
    const int h = static_cast<int>(std::lround(dst.h));
    const SDL_Color c = sdl::ToSdl(color);
    if (w <= 0 || h <= 0 || c.a == 0) return;
    const SDL_FRect snapped{std::round(dst.x), std::round(dst.y), static_cast<float>(w),
                            static_cast<float>(h)};
    const Uint32 tint = (Uint32{c.a} << 24) | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
    const bool native = w == t.pixelW && h == t.pixelH;
    if (native && tint == 0xFFFFFFFF) {
        return CopyUnscaled(out, t.tex, t.content, t.opaqueInset, t.opaqueCorner, snapped, color);
    }
    const bool alphaApart = t.opaqueInset == 0 && c.a != 255;
    const CopyKey key{w, h, alphaApart ? tint & 0xFFFFFF : tint};
    if (const ScaledCopy* copy = Settled(t, key)) {
        const Color rest{1, 1, 1, alphaApart ? color.a : 1.f};
        return CopyUnscaled(out, copy->tex, t.content, copy->opaqueInset, copy->opaqueCorner,
                            snapped, rest);
    }
    if (native) {
        return CopyUnscaled(out, t.tex, t.content, t.opaqueInset, t.opaqueCorner, snapped, color);
    }
    // A tint being tweened never settles: a copy at the size alone is tinted as it is drawn.
    if (const ScaledCopy* plain = key.tint != 0xFFFFFFFF ? Settled(t, {w, h}) : nullptr) {
        return CopyUnscaled(out, plain->tex, t.content, plain->opaqueInset, plain->opaqueCorner,
                            snapped, color);
    }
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
    if (!copy.tex && copy.framesSeen >= kSettleFrames) MakeScaled(t, copy, key);
    return copy.tex ? &copy : nullptr;
}

void TextureCache::EvictScaledCopies() {
    if (frame_ % 60 != 0) return;
    for (auto& cache : textures_) {
        for (auto& [_, t] : cache) {
            for (auto it = t.scaled.begin(); it != t.scaled.end();) {
                if (it->second.lastFrame + kScaledKeepFrames >= frame_) {
                    ++it;
                    continue;
                }
                if (it->second.tex) SDL_DestroyTexture(it->second.tex);
                it = t.scaled.erase(it);
            }
        }
    }
}

}  // namespace pd

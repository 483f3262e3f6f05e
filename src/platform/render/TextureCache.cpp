#include "platform/render/TextureCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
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
// Scaled copies made in one frame, in pixels: a new scene's pictures all settle on the same
// frame, and making every copy at once would drop it. The rest are drawn scaled meanwhile.
constexpr long kScaledPixelsPerFrame = 1080L * 1920L / 2;
// Copies larger than this are scaled on the worker thread; smaller ones take less time than
// handing them over.
constexpr long kScaleOnWorkerPixels = 256L * 256L;

// How far in from the edges the pixels of an ARGB surface are all opaque (see Texture).
int OpaqueInset(SDL_Surface* s) {
    constexpr int kMaxInset = 4;
    int inset = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] >> 24) == 0xFF) continue;
            const int depth = std::min({x, y, s->w - 1 - x, s->h - 1 - y});
            if (depth >= kMaxInset) return -1;
            inset = std::max(inset, depth + 1);
        }
    }
    return 2 * inset < std::min(s->w, s->h) ? inset : -1;
}

constexpr Uint32 kUntinted = 0xFFFFFFFFu;
Uint32 Pack(SDL_Color c) {
    return (Uint32{c.a} << 24) | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
}

// Whether every pixel of an ARGB surface is the same; `argb` is that pixel.
bool OneColour(SDL_Surface* s, Uint32& argb) {
    if (s->w <= 0 || s->h <= 0) return false;
    const Uint32 first = *static_cast<const Uint32*>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if (row[x] != first) return false;
        }
    }
    argb = first;
    return true;
}

// Puts the tint a copy is drawn with into its pixels, as SDL's colour and alpha modulation
// would: the software renderer blends a modulated texture by its slowest path, and a dimmed
// backdrop over the whole screen took half a frame that way.
void Tint(SDL_Surface* s, SDL_Color c) {
    if (Pack(c) == kUntinted) return;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = row[x];
            const Uint32 a = (p >> 24) * c.a / 255, r = ((p >> 16) & 0xFF) * c.r / 255,
                         g = ((p >> 8) & 0xFF) * c.g / 255, b = (p & 0xFF) * c.b / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

// A copy of `src` at w x h with the tint in it; null when SDL cannot make one.
SDL_Surface* ScaledTinted(SDL_Surface* src, int w, int h, SDL_Color tint) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    if (SDL_SoftStretchLinear(src, nullptr, s, nullptr) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    Tint(s, tint);
    return s;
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
    bool uniform = false;
    Uint32 argb = 0;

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
        if (any) opaqueInset = hasAlpha ? OpaqueInset(any) : 0;
        if (any) uniform = OneColour(any, argb);
    }
    void Release() {
        for (SDL_Surface*& c : copies) {
            if (c) SDL_FreeSurface(c);
            c = nullptr;
        }
    }
};

// A scaled copy made on the worker. The frame's thread alone makes, frees and counts
// references to surfaces; the worker only reads `src` and fills `out`.
struct TextureCache::ScaleJob {
    SDL_Surface* src = nullptr;  // a reference of the texture's pixels, held while it runs
    SDL_Surface* out = nullptr;
    int opaqueInset = -1;
    std::shared_ptr<SpriteWarmer::Job> job;

    ScaleJob() = default;
    ScaleJob(const ScaleJob&) = delete;
    ScaleJob& operator=(const ScaleJob&) = delete;
    ~ScaleJob() {
        if (out) SDL_FreeSurface(out);
        if (src) SDL_FreeSurface(src);
    }
    void Run() {
        out = ScaledTinted(src, outW, outH, tint);
        if (out) opaqueInset = OpaqueInset(out);
    }
    int outW = 0, outH = 0;
    SDL_Color tint{255, 255, 255, 255};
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
    // Before any texture goes: no job may read their pixels after this.
    warmer_.Stop();
    for (Warmed& w : warming_) w.decoded->Release();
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
    scaledBudget_ = kScaledPixelsPerFrame;
    AdoptWarmed();
}

void TextureCache::Warm(const std::vector<std::string>& paths) {
    if (!SpriteWarmer::Available()) return;
    constexpr uint64_t kAdoptAfterFrames = 15;
    adoptFrom_ = frame_ + kAdoptAfterFrames;
    for (const std::string& path : paths) {
        if (path.empty() || textures_[0].contains(path) ||
            std::any_of(warming_.begin(), warming_.end(),
                        [&](const Warmed& w) { return w.decoded->path == path; })) {
            continue;
        }
        auto d = std::make_shared<Decoded>();
        d->path = path;
        d->wanted[0] = true;
        auto job = std::make_shared<SpriteWarmer::Job>([d, dir = assetDir_] { d->Decode(dir); });
        warming_.push_back({d, job});
        warmer_.Post(std::move(job));
    }
}

// Making a texture copies its pixels: a whole screen's worth a frame stays well inside it. The
// first frames after the ask are left alone: they are a scene's first, which have the most to do.
void TextureCache::AdoptWarmed() {
    constexpr long kPixelsPerFrame = 1080L * 1920L;
    if (frame_ < adoptFrom_) return;
    long pixels = 0;
    auto it = warming_.begin();
    for (; it != warming_.end() && pixels < kPixelsPerFrame && it->job->Done(); ++it) {
        Decoded& d = *it->decoded;
        // A file that would not read is left to the frame that draws it, which reports it.
        if (!d.copies[0]) continue;
        pixels += static_cast<long>(d.copies[0]->w) * d.copies[0]->h;
        Keep(d);
    }
    warming_.erase(warming_.begin(), it);
}

// A frame wants a file being warmed: the worker's decode if it has begun, else the frame's own.
void TextureCache::TakeWarmed(const std::string& path) {
    auto it = std::find_if(warming_.begin(), warming_.end(),
                           [&](const Warmed& w) { return w.decoded->path == path; });
    if (it == warming_.end()) return;
    if (warmer_.Finish(*it->job)) Keep(*it->decoded);
    warming_.erase(it);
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
    if (!warming_.empty()) {
        TakeWarmed(path);
        if (auto it = cache.find(path); it != cache.end()) return it->second;
    }
    Decoded d;
    d.path = path;
    d.wanted[mirrored ? 1 : 0] = true;
    d.Decode(assetDir_);
    Keep(d);
    return cache.find(path)->second;
}

void TextureCache::Want(const std::string& path, bool mirrored) {
    if (path.empty() || textures_[mirrored ? 1 : 0].contains(path)) return;
    if (!warming_.empty()) {
        TakeWarmed(path);
        if (textures_[mirrored ? 1 : 0].contains(path)) return;
    }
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
        t.uniform = d.uniform;
        t.argb = d.argb;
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

void TextureCache::MakeScaled(const Texture& t, ScaledCopy& copy, int w, int h, SDL_Color tint) {
    SDL_Surface* s = ScaledTinted(t.pixels, w, h, tint);
    if (!s) return;
    copy.tex = SDL_CreateTextureFromSurface(renderer_, s);
    copy.opaqueInset = OpaqueInset(s);
    SDL_FreeSurface(s);
    if (copy.tex) ++texturesMade_;
}

// An unscaled copy: the opaque inside without blending, the border strips blended.
void TextureCache::CopyUnscaled(SDL_Texture* tex, int inset, const SDL_FRect& dst, Color color) {
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    if (inset <= 0 || sdl::To8(color.a) != 255) {
        return sdl::Copy(renderer_, tex, nullptr, dst, color, inset == 0);
    }
    const int i = inset;
    const SDL_Rect inside{i, i, w - 2 * i, h - 2 * i};
    sdl::Copy(renderer_, tex, &inside, {dst.x + i, dst.y + i, dst.w - 2 * i, dst.h - 2 * i}, color,
              true);
    const SDL_Rect strips[] = {
        {0, 0, w, i}, {0, h - i, w, i}, {0, i, i, h - 2 * i}, {w - i, i, i, h - 2 * i}};
    for (const SDL_Rect& r : strips) {
        sdl::Copy(renderer_, tex, &r,
                  {dst.x + static_cast<float>(r.x), dst.y + static_cast<float>(r.y),
                   static_cast<float>(r.w), static_cast<float>(r.h)},
                  color, false);
    }
}

void TextureCache::Draw(Texture& t, const SDL_FRect& dst, Color color) {
    if (t.uniform && t.tex) return FillUniform(t.argb, dst, color);
    if (!t.pixels) return sdl::Copy(renderer_, t.tex, nullptr, dst, color, t.opaqueInset == 0);
    const int w = static_cast<int>(std::lround(dst.w));
    const int h = static_cast<int>(std::lround(dst.h));
    if (w <= 0 || h <= 0) return;
    const SDL_FRect snapped{std::round(dst.x), std::round(dst.y), static_cast<float>(w),
                            static_cast<float>(h)};
    if (w == t.pixelW && h == t.pixelH) return CopyUnscaled(t.tex, t.opaqueInset, snapped, color);
    const SDL_Color tint = sdl::ToSdl(color);
    ScaledCopy& copy = t.scaled[{w, h, Pack(tint)}];
    if (copy.lastFrame != frame_) {
        copy.lastFrame = frame_;
        ++copy.framesSeen;
    }
    if (copy.pending) TakeScaled(copy);
    if (!copy.tex && !copy.pending && copy.framesSeen >= kSettleFrames) {
        const long pixels = static_cast<long>(w) * h;
        if (pixels > kScaleOnWorkerPixels && SpriteWarmer::Available()) {
            ScaleLater(t, copy, w, h, tint);
        } else if (scaledBudget_ > 0) {
            scaledBudget_ -= pixels;
            MakeScaled(t, copy, w, h, tint);
        }
    }
    if (copy.tex) return CopyUnscaled(copy.tex, copy.opaqueInset, snapped, Color::White());
    // A tint that has not settled (a fade) is put on a plain copy as it is drawn.
    if (Pack(tint) != kUntinted) {
        auto plain = t.scaled.find({w, h, kUntinted});
        if (plain != t.scaled.end() && plain->second.tex) {
            return CopyUnscaled(plain->second.tex, plain->second.opaqueInset, snapped, color);
        }
    }
    sdl::Copy(renderer_, t.tex, nullptr, dst, color, t.opaqueInset == 0);
}

// The software renderer fills a rectangle many times faster than it stretches and blends a
// texture over it.
void TextureCache::FillUniform(Uint32 argb, const SDL_FRect& dst, Color color) {
    const SDL_Color c = sdl::ToSdl(color);
    const auto a = static_cast<Uint8>((argb >> 24) * c.a / 255);
    if (a == 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(((argb >> 16) & 0xFF) * c.r / 255),
                           static_cast<Uint8>(((argb >> 8) & 0xFF) * c.g / 255),
                           static_cast<Uint8>((argb & 0xFF) * c.b / 255), a);
    SDL_RenderFillRectF(renderer_, &dst);
}

// A copy is scaled on the worker, and the frame it is ready in only makes its texture: a new
// scene's pictures all settle in the same frame, and scaling them all then would drop it.
void TextureCache::ScaleLater(const Texture& t, ScaledCopy& copy, int w, int h, SDL_Color tint) {
    auto job = std::make_shared<ScaleJob>();
    job->tint = tint;
    job->src = t.pixels;
    ++t.pixels->refcount;
    job->outW = w;
    job->outH = h;
    job->job = std::make_shared<SpriteWarmer::Job>([raw = job.get()] { raw->Run(); });
    copy.pending = job;
    ++scaling_;
    warmer_.Post(job->job);
}

void TextureCache::TakeScaled(ScaledCopy& copy) {
    if (!copy.pending->job->Done()) return;
    ScaleJob& job = *copy.pending;
    if (job.out) {
        copy.tex = SDL_CreateTextureFromSurface(renderer_, job.out);
        copy.opaqueInset = job.opaqueInset;
        if (copy.tex) ++texturesMade_;
    }
    copy.pending.reset();
    --scaling_;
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
                // The worker must be done with a job before its surfaces go.
                if (it->second.pending) {
                    warmer_.Finish(*it->second.pending->job);
                    --scaling_;
                }
                it = t.scaled.erase(it);
            }
        }
    }
}

}  // namespace pd

#include "platform/render/TextureCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
// A texture at its art's size drawn only from its copies for as long gives way to the largest of
// them when that holds at most this share of its pixels: a copy nearly as large is not worth
// the texture's own crispness under a tween. One already held smaller gives way to any smaller.
constexpr double kShrinkBelow = 0.7;
constexpr uint64_t kTrimAfterFrames = 120;
// Sprite files first drawn in the same frame are decoded on up to this many threads.
constexpr unsigned kMaxDecoders = 4;
// Textures made at once before threads fill them, when a frame waits for them all.
constexpr long kBatchPixels = 512L * 1024L;

// How far in from the edges the pixels of an ARGB surface are all opaque, and the side of
// the corner squares left out of that (see Texture): the inset and corner that leave the
// fewest pixels to blend.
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

// Whether a locked streaming texture of this renderer still holds what was put in it. The
// software renderer's textures are plain surfaces, so scaled copies can be made from the
// texture itself and the decoded picture need not be kept beside it, at twice the memory.
bool ReadsBack(SDL_Renderer* renderer) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 2, 1);
    if (!t) return false;
    const Uint32 in[2] = {0x80123456u, 0xFF654321u};
    bool same = false;
    if (SDL_UpdateTexture(t, nullptr, in, sizeof in) == 0) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
            same = std::memcmp(pixels, in, sizeof in) == 0;
            SDL_UnlockTexture(t);
        }
    }
    SDL_DestroyTexture(t);
    return same;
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

// A copy's pixels at a key's size and tint, with the opaque inset its drawing uses. Touches no
// renderer: copies are made on several threads at once.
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

}  // namespace

// One sprite file read and made ready for textures, which may happen on a worker thread: it
// touches no renderer and nothing shared. Where the renderer's textures can be written, they
// are made and locked beforehand and the file is read straight into them: a large picture is
// then never held twice, as a decoded copy beside its texture.
struct TextureCache::Decoded {
    std::string path;
    std::array<bool, 2> wanted{false, false};  // plain, mirrored
    float scale = 1.f;                         // of the art as baked, read at
    int artW = 0, artH = 0;                    // the file's size
    int outW = 0, outH = 0;                    // the size it is read at
    int drawnW = 0, drawnH = 0;                // the largest it is drawn at, if known
    uintmax_t fileBytes = 0;
    std::array<SDL_Surface*, 2> copies{nullptr, nullptr};
    int opaqueInset = -1;
    int opaqueCorner = 0;
    PngReader png;
    bool direct = false;                                 // read into the textures below
    bool read = false;                                   // and their pixels are in
    std::array<SDL_Texture*, 2> into{nullptr, nullptr};  // locked until kept
    std::array<void*, 2> at{nullptr, nullptr};
    std::array<int, 2> pitch{0, 0};

    void Decode(const std::filesystem::path& assetDir) {
        if (direct) return DecodeInto();
        PngReader reader;
        if (!reader.Open((assetDir / "sprites" / (path + ".png")).string())) return;
        const bool hasAlpha = reader.HasAlpha();
        Size(reader);
        SDL_Surface* plain =
            SDL_CreateRGBSurfaceWithFormat(0, outW, outH, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!plain) return;
        if (!reader.ReadArgbScaled(plain->pixels, plain->pitch, outW, outH)) {
            SDL_FreeSurface(plain);
            return;
        }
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
    void Size(const PngReader& reader) {
        artW = reader.Width();
        artH = reader.Height();
        ScaledSize(artW, artH, scale, outW, outH);
        outW = std::max(outW, std::min(drawnW, artW));
        outH = std::max(outH, std::min(drawnH, artH));
    }
    void DecodeInto() {
        const int k = wanted[0] ? 0 : 1;
        const int w = outW, h = outH;
        const bool hasAlpha = png.HasAlpha();
        if (!png.ReadArgbScaled(at[k], pitch[k], w, h)) return;
        if (k == 0 && wanted[1]) MirrorArgb(at[0], pitch[0], at[1], pitch[1], w, h);
        if (k == 1) MirrorArgb(at[1], pitch[1], at[1], pitch[1], w, h);
        opaqueInset = hasAlpha ? OpaqueInset(at[k], pitch[k], w, h, opaqueCorner) : 0;
        read = true;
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
#if defined(__GLIBC__)
    // Each thread that decodes pictures would otherwise get a heap of its own, which keeps
    // what the thread freed: two between all of them cost 2 MB less at the peak, and they
    // allocate little enough that sharing does not slow them.
    mallopt(M_ARENA_MAX, 2);
#endif
    readsBack_ = keepScaledCopies_ && ReadsBack(renderer);
    MakePlaceholder();
    ReadArtScreen();
}

TextureCache::~TextureCache() {
    ahead_.reset();
    FinishDecodes();
    FinishCollected();
    ReleaseRetired(std::numeric_limits<long>::max());
    // Before any texture goes: the worker touches nothing after this.
    warmer_.Stop();
    for (Warmed& w : warming_) w.decoded->Release();
    for (auto& cache : textures_) {
        for (auto& [_, t] : cache) {
            if (t.tex != placeholder_.tex) t.Release();
        }
    }
    placeholder_.Release();
}

void TextureCache::ReadArtScreen() {
    std::ifstream in(assetDir_ / "sprites" / "baked-for.txt");
    int w = 0, h = 0;
    if (in >> w >> h && w > 0 && h > 0) {
        artScreenW_ = w;
        artScreenH_ = h;
    }
}

void TextureCache::BeginFrame(Log& log, int screenW, int screenH) {
    ++frame_;
    log_ = &log;
    // The UI's own scale to the screen (a canvas matching width and height halfway), which a
    // picture laid out at its baked size is drawn at; world art is drawn smaller still. Only
    // where copies are made: a GPU would stretch a picture drawn larger than it was read.
    decodeScale_ = 1.f;
    if (keepScaledCopies_ && artScreenW_ > 0 && screenW > 0 && screenH > 0) {
        const float w = static_cast<float>(screenW) / static_cast<float>(artScreenW_);
        const float h = static_cast<float>(screenH) / static_cast<float>(artScreenH_);
        decodeScale_ = std::min(1.f, std::exp2(Lerp(std::log2(w), std::log2(h), 0.5f)));
    }
    scaledBudget_ = 1080L * 1920L / 2;
    newlyScaled_ = 0;
    AdoptWarmed();
}

void TextureCache::Warm(const std::vector<std::string>& paths) {
    if (!SpriteWarmer::Available()) return;
    constexpr uint64_t kAdoptAfterFrames = 15;
    for (const std::string& path : paths) {
        if (path.empty() || textures_[0].contains(path) ||
            std::any_of(warming_.begin(), warming_.end(),
                        [&](const Warmed& w) { return w.decoded->path == path; })) {
            continue;
        }
        auto d = std::make_shared<Decoded>();
        d->path = path;
        d->wanted[0] = true;
        d->scale = decodeScale_;
        auto job = std::make_shared<SpriteWarmer::Job>([d, dir = assetDir_] { d->Decode(dir); });
        warming_.push_back({d, job});
        warmer_.Post(std::move(job));
        adoptFrom_ = frame_ + kAdoptAfterFrames;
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
    FinishDecodes();
    auto& cache = textures_[mirrored ? 1 : 0];
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    if (!warming_.empty()) {
        TakeWarmed(path);
        if (auto it = cache.find(path); it != cache.end()) return it->second;
    }
    Decoded d;
    d.path = path;
    d.wanted[mirrored ? 1 : 0] = true;
    d.scale = decodeScale_;
    Prepare(d);
    d.Decode(assetDir_);
    Keep(d);
    return cache.find(path)->second;
}

void TextureCache::Want(const std::string& path, bool mirrored, int drawnW, int drawnH) {
    FinishDecodes();
    auto& cache = textures_[mirrored ? 1 : 0];
    if (path.empty() || cache.contains(path)) return;
    if (!warming_.empty()) {
        TakeWarmed(path);
        const auto held = cache.find(path);
        if (held != cache.end()) {
            // Warmed at the screen's share of the art, it may be smaller than it is laid out
            // at: read again at that size, as it would have been had nothing warmed it.
            Texture& t = held->second;
            const bool small = t.tex != placeholder_.tex && (t.pixelW < std::min(drawnW, t.w) ||
                                                             t.pixelH < std::min(drawnH, t.h));
            if (!small) return;
            t.Release();
            cache.erase(held);
        }
    }
    auto it = std::find_if(decodes_.begin(), decodes_.end(),
                           [&](const Decoded& d) { return d.path == path; });
    if (it == decodes_.end()) {
        it = decodes_.emplace(decodes_.end());
        it->path = path;
        it->scale = decodeScale_;
        std::error_code error;
        const auto bytes =
            std::filesystem::file_size(assetDir_ / "sprites" / (path + ".png"), error);
        it->fileBytes = error ? 0 : bytes;
    }
    it->wanted[mirrored ? 1 : 0] = true;
    it->drawnW = std::max(it->drawnW, drawnW);
    it->drawnH = std::max(it->drawnH, drawnH);
}

// Work for a few threads, handed over in batches as the frames make it ready: a batch's
// threads end when it runs out. Joined before anything it works on goes.
struct TextureCache::Workers {
    struct Batch {
        std::atomic<size_t> next{0};
        size_t end = 0;
    };
    std::deque<Batch> batches;
    std::atomic<size_t> done{0};
    size_t handedOver = 0;
#if PD_HAS_THREADS
    std::vector<std::jthread> threads;  // last: joined first
#endif

    // Items [handedOver, upTo) go to the threads.
    void HandOver(size_t upTo, const std::function<void(size_t)>& work) {
        if (upTo <= handedOver) return;
        const size_t from = handedOver;
        handedOver = upTo;
#if PD_HAS_THREADS
        if (kHasThreads) {
            Batch& batch = batches.emplace_back();
            batch.next = from;
            batch.end = upTo;
            const unsigned workers = std::min({kMaxDecoders, static_cast<unsigned>(upTo - from),
                                               std::max(1u, std::thread::hardware_concurrency())});
            for (unsigned w = 0; w < workers; ++w) {
                threads.emplace_back([this, &batch, work] {
                    for (size_t i; (i = batch.next.fetch_add(1)) < batch.end;) {
                        work(i);
                        done.fetch_add(1, std::memory_order_release);
                    }
                    SDL_TLSCleanup();  // a failed read leaves SDL's error text with the thread
                });
            }
            return;
        }
#endif
        for (size_t i = from; i < upTo; ++i) {
            work(i);
            done.fetch_add(1, std::memory_order_release);
        }
    }
    bool Done(size_t count) const {
        return handedOver == count && done.load(std::memory_order_acquire) == count;
    }
    void Join() {
#if PD_HAS_THREADS
        threads.clear();
#endif
    }
};

// The decodes of a scene's first frame, going on while the frames show the last one. Their
// textures are made a few at a time (making one writes all its pixels once), each handed to
// the threads as it is made.
struct TextureCache::Decoding {
    size_t prepared = 0;
    Workers workers;
};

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

// The copies a scene's first frame collected, being made off the frame: their sources stay
// locked until they are handed over. Their own textures are made a few at a time.
struct TextureCache::Making {
    struct Job {
        Texture* t;
        CopyKey key;
        SDL_Surface* from = nullptr;
        SDL_Surface* made = nullptr;
        // Where textures can be written, the copy's own, locked: the pixels go straight in.
        SDL_Texture* into = nullptr;
        void* at = nullptr;
        int pitch = 0;
        bool filled = false;
        int inset = -1, corner = 0;
    };
    std::vector<Job> jobs;
    size_t made = 0;  // jobs whose textures are made
    Workers workers;

    void Work(size_t i) {
        Job& j = jobs[i];
        if (j.into) {
            SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
                j.at, j.key.w, j.key.h, 32, j.pitch, SDL_PIXELFORMAT_ARGB8888);
            j.filled = view && ScaleInto(j.from, j.key, view, j.inset, j.corner);
            if (view) SDL_FreeSurface(view);
        } else {
            j.made = ScaledPixels(j.from, j.key, j.inset, j.corner);
        }
    }
};

bool TextureCache::StartCollected(long pixels) {
    FinishCollected();
    if (collected_.empty()) return false;
    std::sort(collected_.begin(), collected_.end(), [](const auto& a, const auto& b) {
        return std::less<const Texture*>{}(a.first, b.first) ||
               (a.first == b.first && a.second < b.second);
    });
    collected_.erase(std::unique(collected_.begin(), collected_.end()), collected_.end());
    making_ = std::make_unique<Making>();
    auto& jobs = making_->jobs;
    jobs.reserve(collected_.size());
    // Sorted, so each texture's copies are together and it is locked once.
    for (const auto& [t, key] : collected_) {
        SDL_Surface* from = !jobs.empty() && jobs.back().t == t ? jobs.back().from : LockPixels(*t);
        if (from) jobs.push_back({t, key, from});
    }
    collected_.clear();
    AdvanceCollected(pixels);
    return true;
}

long TextureCache::AdvanceCollected(long pixels) {
    if (!making_) return pixels;
    Making& run = *making_;
    while (run.made < run.jobs.size() && pixels > 0) {
        Making::Job& j = run.jobs[run.made++];
        if (!readsBack_) continue;
        pixels -= static_cast<long>(j.key.w) * j.key.h;
        // Without an alpha channel where the alpha is applied as drawn (see CopyKey).
        const bool alphaApart = (j.key.tint >> 24) == 0;
        j.into = SDL_CreateTexture(renderer_,
                                   alphaApart ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, j.key.w, j.key.h);
        if (j.into && SDL_LockTexture(j.into, nullptr, &j.at, &j.pitch) != 0) {
            SDL_DestroyTexture(j.into);
            j.into = nullptr;
        }
    }
    run.workers.HandOver(run.made, [m = &run](size_t i) { m->Work(i); });
    return pixels;
}

void TextureCache::AdvanceHeld(long pixels) {
    AdvanceCollected(AdvanceDecodes(ReleaseRetired(pixels)));
}

bool TextureCache::CollectedReady() const {
    return !making_ || making_->workers.Done(making_->jobs.size());
}

void TextureCache::FinishCollected() {
    if (!making_) return;
    AdvanceCollected(std::numeric_limits<long>::max());
    making_->workers.Join();
    auto& jobs = making_->jobs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        auto& j = jobs[i];
        if (i + 1 == jobs.size() || jobs[i + 1].t != j.t) UnlockPixels(*j.t, j.from);
        ScaledCopy& copy = j.t->scaled[j.key];
        if (!j.into) {
            AdoptScaled(copy, j.key, j.made, j.inset, j.corner);
            continue;
        }
        SDL_UnlockTexture(j.into);
        if (!j.filled) {
            SDL_DestroyTexture(j.into);
            continue;
        }
        if ((j.key.tint >> 24) != 0) SDL_SetTextureBlendMode(j.into, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(j.into, SDL_ScaleModeLinear);
        copy.tex = j.into;
        copy.opaqueInset = j.inset;
        copy.opaqueCorner = j.corner;
        ++texturesMade_;
    }
    making_.reset();
}

bool TextureCache::MakeCollected() {
    if (!StartCollected(kBatchPixels)) return false;
    while (making_->made < making_->jobs.size()) AdvanceCollected(kBatchPixels);
    FinishCollected();
    return true;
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

// A texture drawn only from its copies for a while gives way to the largest of them: a picture
// baked for 1080x1920 and shown in a smaller window keeps the size it is shown at. Smaller
// copies are made from that one; a larger one from the file again.
void TextureCache::ShrinkToCopy(Texture& t) {
    if (!readsBack_ || t.pixels || t.drawnWhole + kScaledKeepFrames >= frame_) return;
    auto largest = t.scaled.end();
    for (auto it = t.scaled.begin(); it != t.scaled.end(); ++it) {
        const CopyKey& key = it->first;
        if (!it->second.tex || key.tint != 0xFFFFFFFF) continue;
        if (largest == t.scaled.end() ||
            static_cast<long>(key.w) * key.h >
                static_cast<long>(largest->first.w) * largest->first.h) {
            largest = it;
        }
    }
    if (largest == t.scaled.end()) return;
    const CopyKey key = largest->first;
    const double copyPixels = static_cast<double>(key.w) * key.h;
    const double pixels = static_cast<double>(t.pixelW) * t.pixelH;
    const bool held = t.pixelW < t.w || t.pixelH < t.h;
    if (copyPixels >= pixels || (!held && copyPixels > kShrinkBelow * pixels)) return;
    SDL_DestroyTexture(t.tex);
    t.tex = largest->second.tex;
    t.opaqueInset = largest->second.opaqueInset;
    t.opaqueCorner = largest->second.opaqueCorner;
    t.pixelW = key.w;
    t.pixelH = key.h;
    t.scaled.erase(largest);
    // Copies at other tints were made from the whole picture too and stay as they are.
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

// Copies made ahead, a batch at a time: their pixels are scaled on a thread of their own from
// snapshots of their textures', and each copy is kept at the next pass if its picture is still
// held as it was.
struct TextureCache::Ahead {
    struct Item {
        std::string path;
        uint64_t content = 0;
        int pixelW = 0, pixelH = 0;
        CopyKey key;
        SDL_Surface* from = nullptr;
        SDL_Surface* made = nullptr;
        int inset = -1, corner = 0;
    };
    std::vector<Item> items;
    long pixels = 0;  // of the copies asked for
    bool started = false;
#if PD_HAS_THREADS
    std::jthread thread;  // last: joined first
#endif

    void Work() {
        for (Item& i : items) i.made = ScaledPixels(i.from, i.key, i.inset, i.corner);
        SDL_TLSCleanup();
    }
    void Start() {
        started = true;
#if PD_HAS_THREADS
        if (kHasThreads) {
            thread = std::jthread([this] { Work(); });
            return;
        }
#endif
        Work();
    }
    void Join() {
#if PD_HAS_THREADS
        if (thread.joinable()) thread.join();
#endif
    }
    ~Ahead() {
        Join();
        for (Item& i : items) {
            if (i.from) SDL_FreeSurface(i.from);
            if (i.made) SDL_FreeSurface(i.made);
        }
    }
};

bool TextureCache::MakeAhead(Texture& t, const SDL_FRect& dst, Color color, bool make) {
    // A shop's worth of small pictures in one batch; a full-screen one alone.
    constexpr long kBatchAheadPixels = 1080L * 1920L / 4;
    CopyKey key;
    if (!t.scalable || making_ || collecting_ || !KeyFor(t, dst, color, key)) return false;
    const auto it = t.scaled.find(key);
    if (it != t.scaled.end() && it->second.tex) {
        it->second.lastFrame = std::max(it->second.lastFrame, frame_);
        return false;
    }
    if (!make || (ahead_ && (ahead_->started || ahead_->pixels >= kBatchAheadPixels))) {
        return false;
    }
    // A copy larger than a texture held small comes from the file, as a settled one does.
    // It is read on this thread, so one a pass.
    if ((key.w > t.pixelW || key.h > t.pixelH) && (t.pixelW < t.w || t.pixelH < t.h)) {
        if (readAheadFrame_ == frame_) return false;
        readAheadFrame_ = frame_;
        ScaledCopy& copy = t.scaled[key];
        copy.lastFrame = std::max(copy.lastFrame, frame_);
        MakeScaled(t, copy, key);
        return copy.tex != nullptr;
    }
    if (ahead_ && std::any_of(ahead_->items.begin(), ahead_->items.end(), [&](const auto& i) {
            return i.content == t.content && i.key == key;
        })) {
        return false;  // the same picture at the same size on another element
    }
    SDL_Surface* locked = LockPixels(t);
    if (!locked) return false;
    SDL_Surface* from = SDL_DuplicateSurface(locked);
    UnlockPixels(t, locked);
    if (!from) return false;
    if (!ahead_) ahead_ = std::make_unique<Ahead>();
    ahead_->items.push_back({t.file, t.content, t.pixelW, t.pixelH, key, from});
    ahead_->pixels += static_cast<long>(key.w) * key.h;
    return true;
}

void TextureCache::StartAhead() {
    if (ahead_ && !ahead_->started) ahead_->Start();
}

void TextureCache::FinishAhead() {
    if (!ahead_ || !ahead_->started) return;
    std::unique_ptr<Ahead> job = std::move(ahead_);
    job->Join();
    for (Ahead::Item& i : job->items) {
        Texture* t = Find(i.path, (i.content & 1) != 0);
        if (!t || t->content != i.content || t->pixelW != i.pixelW || t->pixelH != i.pixelH ||
            !i.made) {
            continue;
        }
        ScaledCopy& copy = t->scaled[i.key];
        copy.lastFrame = std::max(copy.lastFrame, frame_);
        if (copy.tex) continue;  // drawn meanwhile, and settled
        AdoptScaled(copy, i.key, std::exchange(i.made, nullptr), i.inset, i.corner);
    }
}

TextureCache::Texture* TextureCache::Find(const std::string& path, bool mirrored) {
    auto& cache = textures_[mirrored ? 1 : 0];
    const auto it = cache.find(path);
    return it == cache.end() || it->second.tex == placeholder_.tex ? nullptr : &it->second;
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

void TextureCache::EvictScaledCopies() {
    GiveBackFreedMemory();
    if (frame_ % 60 != 0 || making_) return;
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
            if (t.tex != placeholder_.tex) ShrinkToCopy(t);
        }
    }
}

void TextureCache::KeepOnly(const std::unordered_set<std::string>& keep) {
    Retire(keep);
    ReleaseRetired(std::numeric_limits<long>::max());
}

void TextureCache::Retire(const std::unordered_set<std::string>& keep) {
    FinishDecodes();
    FinishCollected();
    bool released = false;
    for (auto& cache : textures_) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (keep.contains(it->first)) {
                ++it;
                continue;
            }
            if (it->second.tex != placeholder_.tex) retired_.push_back(it->second);
            it = cache.erase(it);
            released = true;
        }
    }
    // The old scene's pictures lay between blocks still in use, where the allocator keeps them
    // for itself; once the new scene's first frames have taken what they need, the rest goes
    // back to the system.
    if (released) trimAt_ = frame_ + kTrimAfterFrames;
}

void TextureCache::GiveBackFreedMemory() {
    if (trimAt_ == 0 || frame_ < trimAt_) return;
    trimAt_ = 0;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

long TextureCache::ReleaseRetired(long pixels) {
    while (!retired_.empty() && pixels > 0) {
        Texture& t = retired_.back();
        pixels -= static_cast<long>(t.pixelW) * t.pixelH;
        for (const auto& [key, copy] : t.scaled) pixels -= static_cast<long>(key.w) * key.h;
        t.Release();
        retired_.pop_back();
    }
    return pixels;
}

int TextureCache::Resident() const {
    int n = 0;
    for (const auto& cache : textures_) {
        for (const auto& [_, t] : cache) {
            if (t.tex == placeholder_.tex) continue;
            n += t.tex != nullptr;
            for (const auto& [key, copy] : t.scaled) n += copy.tex != nullptr;
        }
    }
    return n;
}

size_t TextureCache::ResidentBytes() const {
    size_t bytes = 0;
    for (const auto& cache : textures_) {
        for (const auto& [_, t] : cache) {
            if (t.tex == placeholder_.tex) continue;
            const size_t whole = size_t{4} * t.pixelW * t.pixelH;
            bytes += t.tex ? whole : 0;
            bytes += t.pixels ? size_t{4} * t.pixels->w * t.pixels->h : 0;
            for (const auto& [key, copy] : t.scaled) {
                if (copy.tex) bytes += size_t{4} * key.w * key.h;
            }
        }
    }
    return bytes;
}

}  // namespace pd

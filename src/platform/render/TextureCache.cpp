#include "platform/render/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/Log.h"
#include "platform/render/TextureCacheParts.h"

// The cache itself: the textures held per resource path, what a frame asks of them, and what
// goes again: copies no longer drawn, pictures a new scene has no use for. Files are read in
// TextureCacheDecode.cpp, copies made in TextureCacheCopies.cpp, work ahead of the frames done
// in TextureCacheWarm.cpp.
namespace pd {

namespace {

constexpr uint64_t kScaledKeepFrames = 120;
// A texture at its art's size drawn only from its copies for as long gives way to the largest of
// them when that holds at most this share of its pixels: a copy nearly as large is not worth
// the texture's own crispness under a tween. One already held smaller gives way to any smaller.
constexpr double kShrinkBelow = 0.7;
constexpr uint64_t kTrimAfterFrames = 120;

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

}  // namespace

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

TextureCache::Texture* TextureCache::Find(const std::string& path, bool mirrored) {
    auto& cache = textures_[mirrored ? 1 : 0];
    const auto it = cache.find(path);
    return it == cache.end() || it->second.tex == placeholder_.tex ? nullptr : &it->second;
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

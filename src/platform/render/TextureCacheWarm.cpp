#include <SDL.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "platform/render/TextureCache.h"
#include "platform/render/TextureCacheParts.h"

// Work done ahead of the frames that need it: files a coming scene draws, read on a worker;
// the copies a scene's first frame collected, made on a few threads while the old picture
// shows; copies of hidden pictures made ahead on a thread of their own.
namespace pd {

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

}  // namespace pd

#pragma once
// What the files of TextureCache share: a file being read into textures, the threads that read
// files and make copies, the work each runs, and the pixel work they do. For those files only.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Threads.h"
#include "platform/render/PngFile.h"
#include "platform/render/TextureCache.h"

namespace pd {

// Textures made at once before threads fill them, when a frame waits for them all.
constexpr long kBatchPixels = 512L * 1024L;

// How far in from the edges the pixels of an ARGB surface are all opaque, and the side of
// the corner squares left out of that (see Texture): the inset and corner that leave the
// fewest pixels to blend.
int OpaqueInset(const void* pixels, int pitch, int width, int height, int& corner);
int OpaqueInset(const SDL_Surface* s, int& corner);
// A copy's pixels at a key's size and tint, with the opaque inset its drawing uses. Touches no
// renderer: copies are made on several threads at once.
bool ScaleInto(SDL_Surface* from, const TextureCache::CopyKey& key, SDL_Surface* s, int& inset,
               int& corner);
SDL_Surface* ScaledPixels(SDL_Surface* from, const TextureCache::CopyKey& key, int& inset,
                          int& corner);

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
    // Sprite files first drawn in the same frame are decoded on up to this many threads.
    static constexpr unsigned kMaxDecoders = 4;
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

}  // namespace pd

#pragma once
#include <SDL.h>

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/SpriteWarmer.h"

namespace pd {

class DrawList;
class Log;

// The textures of sprite files, read once per resource path (plain and mirrored apart), and on
// software renderers their copies at the sizes they are drawn at. The files a frame draws for
// the first time are decoded together on a few threads; a missing file is reported once and
// drawn as a checker from then on. A scene change gives back the textures the new scene has no
// use for. Textures belong to the renderer's thread.
class TextureCache {
public:
    // A copy of a texture at one drawn size and tint, made once both have held for a few
    // frames in a row: the tint is baked in, as the software blitter tints several times slower
    // than it blends. An opaque picture drawn translucent keeps its alpha apart, in a copy without
    // an alpha channel, which the blitter blends fastest of all.
    struct CopyKey {
        int w = 0, h = 0;
        Uint32 tint = 0xFFFFFFFF;  // ARGB; the alpha is 0 where it is applied as drawn
        auto operator<=>(const CopyKey&) const = default;
    };
    struct ScaledCopy {
        SDL_Texture* tex = nullptr;
        int opaqueInset = -1;
        int opaqueCorner = 0;
        int framesSeen = 0;
        uint64_t lastFrame = 0;
    };
    struct Texture {
        SDL_Texture* tex = nullptr;
        int pixelW = 0, pixelH = 0;  // of the texture itself
        int w = 0, h = 0;            // as art: the placeholder stands for one world unit
        std::string file;            // its resource path, read again for a copy larger than it
        // How far in from the edges the pixels are all opaque: 0 for a fully opaque picture, -1
        // when it is not opaque at all. Opaque pixels are copied, not blended, and a background
        // baked at a fractional size has just its last row and column part covered. A panel
        // with round corners is opaque but for them: squares of `opaqueCorner` a side.
        int opaqueInset = -1;
        int opaqueCorner = 0;
        uint64_t content = 0;  // which picture: its file, plain or mirrored
        // Scaled copies are made of it: its pixels are read back from the texture itself, or
        // where the renderer cannot do that, from a copy kept here.
        bool scalable = false;
        SDL_Surface* pixels = nullptr;
        uint64_t drawnWhole = 0;  // the last frame drawn from this texture itself
        uint64_t lastDrawn = 0;   // the last frame drawn at all
        bool newlyShown = false;  // in that frame, not drawn in the frame before
        std::map<CopyKey, ScaledCopy> scaled;

        void Release();
    };

    static constexpr float kPixelsPerUnit = 128.f;  // the art is baked at this density

    TextureCache(SDL_Renderer* renderer, std::filesystem::path assetDir);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Once before each frame's first use: what the frame's copies are counted against, where a
    // missing file is reported, and the screen the pictures read from now on are shown on.
    void BeginFrame(Log& log, int screenW, int screenH);
    // How large, against the art as baked, the pictures read now are made: on software
    // renderers the screen's share of the one the art was baked for (at most 1); 1 when the
    // art names none, and on GPUs.
    float DecodeScale() const { return decodeScale_; }
    // Notes a sprite the frame draws whose texture is not made yet; DecodeWanted reads them all.
    // A size it is drawn at, when known, has it read at that size where that is larger than
    // the screen's share of the art (a picture stretched over more than its baked size).
    void Want(const std::string& path, bool mirrored, int drawnW = 0, int drawnH = 0);
    bool Holds(const std::string& path, bool mirrored) const {
        return textures_[mirrored ? 1 : 0].contains(path);
    }
    void DecodeWanted();
    // The same off the frame, for frames that show the last one meanwhile: false when nothing
    // is wanted. Making a texture writes its pixels, so this frame and each later one make
    // about `pixels` of them (AdvanceHeld) before the threads fill them. Until FinishDecodes
    // has kept them, nothing else may be asked for; the cache's own calls finish first.
    bool StartDecodes(long pixels);
    bool DecodesReady() const;
    void FinishDecodes();
    // Sprite files a coming scene will draw, decoded on a worker while frames go on; their
    // textures are made a few a frame, or as soon as a frame wants one.
    void Warm(const std::vector<std::string>& paths);
    // Files warming that the worker has not handed back.
    size_t InBackground() const { return warming_.size(); }
    // The texture of a sprite resource, read now if no frame asked for it before.
    Texture& Get(const std::string& path, bool mirrored);
    // Draws a texture into a screen rectangle, from a copy at that size when the size has
    // settled and the renderer benefits.
    void Draw(DrawList& out, Texture& t, const SDL_FRect& dst, Color color);
    // For a picture hidden now (a popup's, a card's): keeps the copy it will be drawn from once
    // shown at `dst` in `color`, and with `make`, adds it to the next batch if it is missing, so
    // the frame that shows it scales nothing. StartAhead scales the batch's pixels on a thread;
    // FinishAhead keeps them. True when it added (or made) one.
    bool MakeAhead(Texture& t, const SDL_FRect& dst, Color color, bool make);
    void StartAhead();
    void FinishAhead();
    // The texture of a sprite resource if it is made, without reading it.
    Texture* Find(const std::string& path, bool mirrored);
    // For a scene's first frame, which would otherwise scale every picture as it draws it, for
    // that frame and the next few: while collecting, Draw takes each size as settled and only
    // notes the copy it wants (the list it writes is to be drawn again); MakeCollected then
    // makes them all, their pixels on a few threads. True when it made any.
    // newOnly: only for pictures that were not drawn the frame before (a panel just shown).
    void CollectCopies(bool on, bool newOnly = false) {
        collecting_ = on;
        collectNewOnly_ = on && newOnly;
    }
    // Pixels this frame drew scaled, without a copy, of pictures not drawn the frame before: a
    // panel that shows them all at once would be scaled as drawn for a few frames, then have
    // its copies made one by one.
    long NewlyScaledPixels() const { return newlyScaled_; }
    bool MakeCollected();
    // The same off the frame: StartCollected sets the threads going (false when nothing was
    // collected); FinishCollected waits for them and makes the textures. Until then, no texture
    // whose copies are being made may be drawn; the cache's own calls finish first where needed.
    bool StartCollected(long pixels);
    bool CollectedReady() const;
    void FinishCollected();
    // A frame's share of what StartDecodes and StartCollected left to make.
    void AdvanceHeld(long pixels);
    // Gives back copies at sizes no longer drawn, and a texture only ever drawn from its copies
    // lately is replaced by the largest plain one; every 60 frames.
    void EvictScaledCopies();
    // Gives back the textures of every resource path not in `keep`, copies and all.
    void KeepOnly(const std::unordered_set<std::string>& keep);
    // The same over frames: the textures leave the cache now, and ReleaseRetired gives back
    // about `pixels` of them (AdvanceHeld does, before making any), returning what is left.
    void Retire(const std::unordered_set<std::string>& keep);
    long ReleaseRetired(long pixels);

    int Loads() const { return textureLoads_; }
    int Made() const { return texturesMade_; }
    // Textures held now, sprite files and scaled copies, and the bytes of their pixels.
    int Resident() const;
    size_t ResidentBytes() const;

private:
    struct Decoded;
    void MakePlaceholder();
    void AdoptWarmed();
    void TakeWarmed(const std::string& path);
    void Prepare(Decoded& d);
    void Keep(Decoded& d);
    Texture Adopt(SDL_Texture* tex, int pixelW, int pixelH, int opaqueInset);
    Texture MakeTexture(SDL_Surface* s, int opaqueInset);
    void ReadArtScreen();
    void GiveBackFreedMemory();
    void MakeScaled(Texture& t, ScaledCopy& copy, const CopyKey& key);
    // The pixels of a texture, for making copies: locked (or kept) until Unlock.
    SDL_Surface* LockPixels(Texture& t);
    void UnlockPixels(Texture& t, SDL_Surface* from);
    void AdoptScaled(ScaledCopy& copy, const CopyKey& key, SDL_Surface* s, int inset, int corner);
    SDL_Texture* Upload(SDL_Surface* s);
    void ShrinkToCopy(Texture& t);
    static bool KeyFor(const Texture& t, const SDL_FRect& dst, Color color, CopyKey& key);
    // The copy for a key, counting this frame's use and made once the key has held.
    const ScaledCopy* Settled(Texture& t, const CopyKey& key);
    void CopyUnscaled(DrawList& out, SDL_Texture* tex, uint64_t content, int inset, int corner,
                      const SDL_FRect& dst, Color color);

    SDL_Renderer* renderer_;
    std::filesystem::path assetDir_;
    Log* log_ = nullptr;
    uint64_t frame_ = 0;
    int textureLoads_ = 0;
    int texturesMade_ = 0;
    bool keepScaledCopies_ = false;  // on software renderers only: GPUs scale for free
    bool readsBack_ = false;         // the renderer's streaming textures keep what they hold
    Texture placeholder_;
    std::array<std::unordered_map<std::string, Texture>, 2> textures_;  // plain, mirrored
    std::unordered_set<std::string> reportedMissing_;
    std::vector<Decoded> decodes_;
    struct Warmed {
        std::shared_ptr<Decoded> decoded;
        std::shared_ptr<SpriteWarmer::Job> job;
    };
    std::vector<Warmed> warming_;  // in the order asked for
    SpriteWarmer warmer_;
    uint64_t adoptFrom_ = 0;  // the frame from which warmed files become textures
    long scaledBudget_ = 0;   // pixels of scaled copies this frame may still make
    bool collecting_ = false;
    bool collectNewOnly_ = false;
    long newlyScaled_ = 0;
    std::vector<std::pair<Texture*, CopyKey>> collected_;
    std::vector<Texture> retired_;  // out of the cache, not given back yet
    struct Workers;
    struct Making;
    std::unique_ptr<Making> making_;
    struct Decoding;
    std::unique_ptr<Decoding> decoding_;
    struct Ahead;
    std::unique_ptr<Ahead> ahead_;
    uint64_t readAheadFrame_ = 0;      // the last frame a copy ahead was read from its file
    long AdvanceDecodes(long pixels);  // returns what is left of `pixels`
    long AdvanceCollected(long pixels);
    // The screen the art was baked for, from the bake (sprites/baked-for.txt), and the share
    // of it the pictures are read at on this screen.
    int artScreenW_ = 0, artScreenH_ = 0;
    float decodeScale_ = 1.f;
    uint64_t trimAt_ = 0;  // the frame at which memory a scene change freed goes back, or 0
};

}  // namespace pd

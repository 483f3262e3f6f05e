#pragma once
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/ObjectId.h"
#include "platform/render/Text.h"

typedef struct _TTF_Font TTF_Font;

namespace pd {

class Log;

// The textures of the texts on screen, one per text object, made again only when what it
// shows has changed, and the fonts they are set in. A text not drawn for a while gives its
// texture back. Entries are keyed by the object's id, which a later object never reuses.
class TextCache {
public:
    struct Entry {
        ObjectId owner;
        std::string text;
        int px = 0;
        bool bold = false;
        bool outline = false;
        TextAlign align = TextAlign::Center;
        SDL_Color rgb{0, 0, 0, 0};  // baked in; only the alpha is applied as it is drawn
        SDL_Texture* tex = nullptr;
        int texW = 0, texH = 0;    // the texture may be larger than the line it holds now
        int w = 0, h = 0;          // the line's box, what alignment places
        SDL_Rect ink{0, 0, 0, 0};  // the part of the box with pixels: all the texture holds
        uint64_t rendered = 0;     // which rendering the texture holds: it is drawn over
        uint64_t lastSeen = 0;

        bool Shows(const Text& t, int size, SDL_Color c) const;
        void Release();
    };

    TextCache(SDL_Renderer* renderer, std::filesystem::path assetDir);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Once before each frame's first use: what "drawn lately" is counted against and where a
    // missing font is reported.
    void BeginFrame(Log& log);
    // The texture of a text at a size in pixels and an opaque colour.
    const Entry& For(const Text& text, int px, SDL_Color color);
    // Whether the texture of a text at that size and colour is made already; one that is
    // counts as drawn, so a text hidden for a while keeps it.
    bool Holds(const Text& text, int px, SDL_Color color);
    // Gives back the textures of texts not drawn lately; every 60 frames.
    void Evict();

    int Renders() const { return textRenders_; }
    int Made() const { return texturesMade_; }

private:
    struct IdHash {
        size_t operator()(ObjectId id) const {
            return std::hash<uint64_t>{}((uint64_t{id.generation} << 32) | id.index);
        }
    };

    TTF_Font* Font(int px, bool bold, int outlinePx);
    void Compose(Entry& e, SDL_Surface* fill, SDL_Surface* edge, int offset, SDL_Color c);
    void Upload(Entry& e);

    SDL_Renderer* renderer_;
    std::filesystem::path assetDir_;
    bool ttfReady_ = false;
    Log* log_ = nullptr;
    uint64_t frame_ = 0;
    int textRenders_ = 0;
    int texturesMade_ = 0;
    std::map<std::tuple<int, bool, int>, TTF_Font*> fonts_;
    bool fontMissingReported_ = false;
    std::unordered_map<ObjectId, Entry, IdHash> texts_;
    std::vector<Uint32> textPixels_;  // a composed line, kept to spare an allocation a text
};

}  // namespace pd

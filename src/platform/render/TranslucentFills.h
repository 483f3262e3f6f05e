#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace pd {

class DrawList;

// A translucent colour over a large rectangle (a popup's dimming of the whole screen). The
// software blitter blends a fill pixel by pixel at about twice the cost of a copy of an opaque
// picture with one alpha for all of it, so there such a fill is drawn as copies of an opaque
// strip of its colour, its alpha applied as drawn. Elsewhere it stays a fill.
class TranslucentFills {
public:
    explicit TranslucentFills(SDL_Renderer* renderer);
    ~TranslucentFills();
    TranslucentFills(const TranslucentFills&) = delete;
    TranslucentFills& operator=(const TranslucentFills&) = delete;

    void BeginFrame() { ++frame_; }
    // `color` is blended over `dst`.
    void Fill(DrawList& out, const SDL_FRect& dst, SDL_Color color);
    // Gives back strips not drawn lately.
    void Evict();

private:
    struct Strip {
        SDL_Texture* tex = nullptr;
        int w = 0;
        Uint32 rgb = 0;
        uint64_t content = 0;
        uint64_t lastFrame = 0;
    };
    const Strip* StripFor(Uint32 rgb, int w);

    SDL_Renderer* renderer_;
    bool software_ = false;
    uint64_t frame_ = 0;
    uint64_t made_ = 0;
    std::vector<Strip> strips_;
};

}  // namespace pd

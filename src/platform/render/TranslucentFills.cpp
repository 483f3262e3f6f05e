#include "platform/render/TranslucentFills.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/DrawList.h"

namespace pd {

namespace {

// Rows of a strip: a screen's height takes some thirty copies, in a quarter of a megabyte.
constexpr int kStripRows = 64;
// Below this many pixels a fill costs too little to be worth the copies.
constexpr float kLeastPixels = 256.f * 256.f;
constexpr uint64_t kKeepFrames = 600;
// Contents of their own, apart from every picture's and text's: high bit set.
constexpr uint64_t kContentBase = uint64_t{1} << 63;

bool Whole(float v) {
    return v == std::floor(v);
}

}  // namespace

TranslucentFills::TranslucentFills(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

TranslucentFills::~TranslucentFills() {
    for (Strip& s : strips_) SDL_DestroyTexture(s.tex);
}

const TranslucentFills::Strip* TranslucentFills::StripFor(Uint32 rgb, int w) {
    for (Strip& s : strips_) {
        if (s.rgb == rgb && s.w >= w) {
            s.lastFrame = frame_;
            return &s;
        }
    }
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STATIC, w, kStripRows);
    if (!tex) return nullptr;
    const std::vector<Uint32> pixels(static_cast<size_t>(w) * kStripRows, 0xFF000000u | rgb);
    if (SDL_UpdateTexture(tex, nullptr, pixels.data(), w * 4) != 0) {
        SDL_DestroyTexture(tex);
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return &strips_.emplace_back(Strip{tex, w, rgb, kContentBase | ++made_, frame_});
}

void TranslucentFills::Fill(DrawList& out, const SDL_FRect& dst, SDL_Color color) {
    // Copies land on whole pixels; a fill's edges between them are left to the fill.
    const bool copies = software_ && dst.w * dst.h >= kLeastPixels && Whole(dst.x) &&
                        Whole(dst.y) && Whole(dst.w) && Whole(dst.h);
    const Strip* strip = copies
                             ? StripFor((Uint32{color.r} << 16) | (Uint32{color.g} << 8) | color.b,
                                        static_cast<int>(dst.w))
                             : nullptr;
    if (!strip) return out.Fill(&dst, color, SDL_BLENDMODE_BLEND);
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    for (int y = 0; y < h; y += kStripRows) {
        const int rows = std::min(kStripRows, h - y);
        const SDL_Rect src{0, 0, w, rows};
        out.Copy(strip->tex, strip->content, &src,
                 {dst.x, dst.y + static_cast<float>(y), dst.w, static_cast<float>(rows)},
                 {255, 255, 255, color.a}, SDL_BLENDMODE_BLEND);
    }
}

void TranslucentFills::Evict() {
    if (frame_ % 60 != 0) return;
    std::erase_if(strips_, [&](const Strip& s) {
        if (s.lastFrame + kKeepFrames >= frame_) return false;
        SDL_DestroyTexture(s.tex);
        return true;
    });
}

}  // namespace pd

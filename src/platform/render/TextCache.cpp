#include "platform/render/TextCache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

namespace pd {

namespace {

// Texts not drawn for this many frames give their textures back; a popup shown again within
// that time draws from the cache.
constexpr uint64_t kTextKeepFrames = 600;

// A line's glyph coverage, a byte a pixel: the shapes the blended renderer makes, in a quarter
// of the bytes and a fraction of the time; the colour goes on as it is composed.
SDL_Surface* RenderCoverage(TTF_Font* font, const std::string& text, TextAlign align) {
    if (!font) return nullptr;
    constexpr SDL_Color kInk{255, 255, 255, 255}, kClear{0, 0, 0, 255};
    SDL_Surface* s = nullptr;
    if (text.find('\n') == std::string::npos) {
        s = TTF_RenderUTF8_Shaded(font, text.c_str(), kInk, kClear);
    } else {
        TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                  : TTF_WRAPPED_ALIGN_CENTER);
        s = TTF_RenderUTF8_Shaded_Wrapped(font, text.c_str(), kInk, kClear, 0);
    }
    if (s && s->format->format != SDL_PIXELFORMAT_INDEX8) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    return s;
}

}  // namespace

bool TextCache::Entry::Shows(const Text& t, int size, SDL_Color c) const {
    return text == t.text && px == size && bold == t.bold && outline == t.outline &&
           align == t.align && rgb.r == c.r && rgb.g == c.g && rgb.b == c.b;
}

void TextCache::Entry::Release() {
    if (tex) SDL_DestroyTexture(tex);
    tex = nullptr;
}

TextCache::TextCache(SDL_Renderer* renderer, std::filesystem::path assetDir)
    : renderer_(renderer), assetDir_(std::move(assetDir)) {
    ttfReady_ = TTF_Init() == 0;  // counted: each cache's TTF_Quit balances its own
}

TextCache::~TextCache() {
    for (auto& [_, e] : texts_) e.Release();
    for (auto& [_, font] : fonts_) {
        if (font) TTF_CloseFont(font);
    }
    if (ttfReady_) TTF_Quit();
}

void TextCache::BeginFrame(Log& log) {
    ++frame_;
    log_ = &log;
}

TTF_Font* TextCache::Font(int px, bool bold, int outlinePx) {
    const auto key = std::make_tuple(px, bold, outlinePx);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const auto file = assetDir_ / "fonts" / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    TTF_Font* font = ttfReady_ ? TTF_OpenFont(file.string().c_str(), px) : nullptr;
    if (!font) {
        if (!fontMissingReported_ && log_) {
            log_->Error("cannot open the font " + file.string() + ": " + TTF_GetError());
        }
        fontMissingReported_ = true;
    } else if (outlinePx > 0) {
        TTF_SetFontOutline(font, outlinePx);
    }
    fonts_.emplace(key, font);  // a failure is remembered too: no retry every frame
    return font;
}

// The glyphs in their colour over a black outline offset by its width, blended as SDL would
// blend them, into `textPixels_`; only the rows with ink, which the entry notes. The font's
// line height leaves blank rows above and below, and the glyphs' width is tight.
void TextCache::Compose(Entry& e, SDL_Surface* fill, SDL_Surface* edge, int offset, SDL_Color c) {
    SDL_Surface* box = edge ? edge : fill;
    const int w = box->w, h = box->h;
    e.w = w;
    e.h = h;
    auto fillRow = [&](int y) -> const Uint8* {
        const int fy = edge ? y - offset : y;
        if (fy < 0 || fy >= fill->h) return nullptr;
        return static_cast<const Uint8*>(fill->pixels) + fy * fill->pitch;
    };
    const int fillX = edge ? offset : 0;
    const int fillW = std::min(fill->w, w - fillX);
    auto inked = [&](int y) {
        const Uint8* row = static_cast<const Uint8*>(box->pixels) + y * box->pitch;
        if (std::any_of(row, row + w, [](Uint8 v) { return v != 0; })) return true;
        const Uint8* f = edge ? fillRow(y) : nullptr;
        return f && std::any_of(f, f + fillW, [](Uint8 v) { return v != 0; });
    };
    int top = 0, bottom = h - 1;
    while (top <= bottom && !inked(top)) ++top;
    while (bottom > top && !inked(bottom)) --bottom;
    if (top > bottom) return;
    e.ink = {0, top, w, bottom - top + 1};
    textPixels_.resize(static_cast<size_t>(w) * e.ink.h);
    const Uint32 rgb = (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    // The colour at each coverage over black, as SDL's blend leaves it.
    std::array<Uint32, 256> tinted;
    for (Uint32 v = 0; v < 256; ++v) {
        tinted[v] = ((c.r * v / 255) << 16) | ((c.g * v / 255) << 8) | (c.b * v / 255);
    }
    for (int y = top; y <= bottom; ++y) {
        Uint32* out = textPixels_.data() + static_cast<size_t>(y - top) * w;
        const Uint8* f = fillRow(y);
        if (!edge) {
            for (int x = 0; x < w; ++x) out[x] = (Uint32{f[x]} << 24) | rgb;
            continue;
        }
        const Uint8* d = static_cast<const Uint8*>(edge->pixels) + y * edge->pitch;
        int x = 0;
        auto edgeOnly = [&](int end) {
            for (; x < end; ++x) out[x] = Uint32{d[x]} << 24;
        };
        edgeOnly(f ? fillX : w);
        if (f) {
            for (const int end = fillX + fillW; x < end; ++x) {
                const Uint32 a = f[x - fillX];
                out[x] = ((a + Uint32{d[x]} * (255 - a) / 255) << 24) | tinted[a];
            }
            edgeOnly(w);
        }
    }
}

// Puts a composed line into the entry's texture, reusing it when the line fits: a score
// that counts up changes every few frames and need not allocate each time.
void TextCache::Upload(Entry& e) {
    if (e.ink.w <= 0 || e.ink.h <= 0) return;
    if (e.tex && (e.texW < e.ink.w || e.texH < e.ink.h)) {
        SDL_DestroyTexture(e.tex);
        e.tex = nullptr;
    }
    if (!e.tex) {
        e.tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  e.ink.w, e.ink.h);
        if (!e.tex) return;
        ++texturesMade_;
        e.texW = e.ink.w;
        e.texH = e.ink.h;
        SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.tex, SDL_ScaleModeLinear);
    }
    const SDL_Rect area{0, 0, e.ink.w, e.ink.h};
    SDL_UpdateTexture(e.tex, &area, textPixels_.data(), e.ink.w * 4);
}

// The cached texture of a text, made again only when what it shows has changed. The
// colour is in the texture and an outline under the glyphs in the same one, because the
// software renderer tints slowly and every draw saved is a whole text's pixels.
const TextCache::Entry& TextCache::For(const Text& text, int px, SDL_Color color) {
    const ObjectId owner = text.Object().Id();
    Entry& e = texts_[owner];
    e.lastSeen = frame_;
    // A new entry has no owner yet, so its first look always renders.
    if (e.owner == owner && e.Shows(text, px, color)) return e;
    e.ink = {0, 0, 0, 0};
    e.owner = owner;
    e.text = text.text;
    e.px = px;
    e.bold = text.bold;
    e.outline = text.outline;
    e.align = text.align;
    e.rgb = color;
    if (text.text.empty()) return e;
    e.rendered = ++textRenders_;
    SDL_Surface* fill = RenderCoverage(Font(px, text.bold, 0), text.text, text.align);
    if (!fill) return e;
    const int edgePx = std::max(1, px / 16);
    SDL_Surface* edge =
        text.outline ? RenderCoverage(Font(px, text.bold, edgePx), text.text, text.align) : nullptr;
    Compose(e, fill, edge, edgePx, color);
    Upload(e);
    if (edge) SDL_FreeSurface(edge);
    SDL_FreeSurface(fill);
    return e;
}

bool TextCache::Holds(const Text& text, int px, SDL_Color color) {
    const auto it = texts_.find(text.Object().Id());
    if (it == texts_.end() || !it->second.Shows(text, px, color)) return false;
    it->second.lastSeen = frame_;
    return true;
}

void TextCache::Evict() {
    if (frame_ % 60 != 0) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.lastSeen + kTextKeepFrames >= frame_) {
            ++it;
            continue;
        }
        it->second.Release();
        it = texts_.erase(it);
    }
}

}  // namespace pd

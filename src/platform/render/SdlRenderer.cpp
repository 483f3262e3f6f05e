#include "platform/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Threads.h"
#include "platform/render/Camera.h"
#include "platform/render/Image.h"
#include "platform/render/PngFile.h"
#include "platform/render/Sprite.h"
#include "platform/render/Ui.h"

namespace pd {

namespace {

constexpr float kPixelsPerUnit = 128.f;  // the art is baked at this density
// Texts not drawn for this many frames give their textures back; a popup shown again within
// that time draws from the cache.
constexpr uint64_t kTextKeepFrames = 600;
// The software renderer scales slowly (and worse, with a colour, much slower), so a sprite
// drawn at the same size for this many frames gets a copy at that size; a sprite being
// tweened changes size every frame and is scaled as it is drawn instead.
constexpr int kSettleFrames = 3;
constexpr uint64_t kScaledKeepFrames = 120;
// Sprite files first drawn in the same frame are decoded on up to this many threads.
constexpr unsigned kMaxDecoders = 4;

Uint8 To8(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}
SDL_Color ToSdl(Color c) {
    return {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
}
Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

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

// One sprite file read and made ready for textures, which may happen on a worker thread: it
// touches no renderer and nothing shared.
struct Decoded {
    std::string path;
    std::array<bool, 2> wanted{false, false};  // plain, mirrored
    uintmax_t fileBytes = 0;
    std::array<SDL_Surface*, 2> copies{nullptr, nullptr};
    int opaqueInset = -1;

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
    }
    void Release() {
        for (SDL_Surface*& c : copies) {
            if (c) SDL_FreeSurface(c);
            c = nullptr;
        }
    }
};

// A copy of a texture at one drawn size, made once that size has held for a few frames.
struct ScaledCopy {
    SDL_Texture* tex = nullptr;
    int opaqueInset = -1;
    int framesSeen = 0;
    uint64_t lastFrame = 0;
};

struct Texture {
    SDL_Texture* tex = nullptr;
    int pixelW = 0, pixelH = 0;  // of the texture itself
    int w = 0, h = 0;            // as art: the placeholder stands for one world unit
    // How far in from the edges the pixels are all opaque: 0 for a fully opaque picture, -1
    // when it is not opaque at all. Opaque pixels are copied, not blended, and a background
    // baked at a fractional size has just its last row and column part covered.
    int opaqueInset = -1;
    SDL_Surface* pixels = nullptr;  // kept where scaled copies are made from it
    std::map<std::pair<int, int>, ScaledCopy> scaled;

    void Release() {
        for (auto& [_, c] : scaled) {
            if (c.tex) SDL_DestroyTexture(c.tex);
        }
        scaled.clear();
        if (tex) SDL_DestroyTexture(tex);
        if (pixels) SDL_FreeSurface(pixels);
        tex = nullptr;
        pixels = nullptr;
    }
};

struct TextEntry {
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
    uint64_t lastSeen = 0;

    bool Shows(const Text& t, int size, SDL_Color c) const {
        return text == t.text && px == size && bold == t.bold && outline == t.outline &&
               align == t.align && rgb.r == c.r && rgb.g == c.g && rgb.b == c.b;
    }
    void Release() {
        if (tex) SDL_DestroyTexture(tex);
        tex = nullptr;
    }
};

}  // namespace

struct SdlRenderer::Impl {
    SDL_Renderer* renderer;
    std::filesystem::path assetDir;
    bool ttfReady = false;
    Log* log = nullptr;
    int screenW = 0, screenH = 0;
    uint64_t frame = 0;
    int textRenders = 0;
    int textureLoads = 0;
    int texturesMade = 0;
    bool keepScaledCopies = false;  // on software renderers only: GPUs scale for free

    Texture placeholder;
    std::array<std::unordered_map<std::string, Texture>, 2> textures;  // plain, mirrored
    std::unordered_set<std::string> reportedMissing;
    std::map<std::tuple<int, bool, int>, TTF_Font*> fonts;
    bool fontMissingReported = false;
    std::unordered_map<const Text*, TextEntry> texts;
    std::vector<Sprite*> sprites;  // kept to spare an allocation a frame
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<Decoded> decodes;
    std::vector<Uint32> textPixels;  // a composed line, kept to spare an allocation a text

    Impl(SDL_Renderer* r, std::filesystem::path dir) : renderer(r), assetDir(std::move(dir)) {}

    void MakePlaceholder() {
        constexpr int kSide = 16, kCell = 4;
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        for (int y = 0; y < kSide; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < kSide; ++x) {
                row[x] = ((x / kCell + y / kCell) % 2) ? 0xFF000000u : 0xFFFF00FFu;
            }
        }
        placeholder.tex = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        if (!placeholder.tex) return;
        SDL_SetTextureScaleMode(placeholder.tex, SDL_ScaleModeNearest);  // a crisp checker
        placeholder.pixelW = placeholder.pixelH = kSide;
        placeholder.w = placeholder.h = static_cast<int>(kPixelsPerUnit);
        placeholder.opaqueInset = 0;
    }

    // The texture of a sprite resource, read on first use; a missing one is reported once and
    // drawn as the placeholder from then on.
    Texture& SpriteTexture(const std::string& path, bool mirrored) {
        auto& cache = textures[mirrored ? 1 : 0];
        if (auto it = cache.find(path); it != cache.end()) return it->second;
        Decoded d;
        d.path = path;
        d.wanted[mirrored ? 1 : 0] = true;
        d.Decode(assetDir);
        Keep(d);
        return cache.find(path)->second;
    }

    bool Cached(const std::string& path, bool mirrored) const {
        return textures[mirrored ? 1 : 0].contains(path);
    }

    // Notes a sprite this frame draws whose texture is not made yet.
    void Want(const std::string& path, bool mirrored) {
        if (path.empty() || Cached(path, mirrored)) return;
        auto it = std::find_if(decodes.begin(), decodes.end(),
                               [&](const Decoded& d) { return d.path == path; });
        if (it == decodes.end()) {
            it = decodes.emplace(decodes.end());
            it->path = path;
            std::error_code error;
            const auto bytes =
                std::filesystem::file_size(assetDir / "sprites" / (path + ".png"), error);
            it->fileBytes = error ? 0 : bytes;
        }
        it->wanted[mirrored ? 1 : 0] = true;
    }

    // Reads the files Want noted on a few threads, the largest first, and makes each one's
    // textures here as soon as it is decoded: a first frame waits for its largest picture
    // rather than for all of them in turn. Textures belong to the renderer's thread.
    void DecodeWanted() {
        if (decodes.empty()) return;
        std::sort(decodes.begin(), decodes.end(),
                  [](const Decoded& a, const Decoded& b) { return a.fileBytes > b.fileBytes; });
        const size_t n = decodes.size();
        const unsigned workers = kHasThreads
                                     ? std::min({kMaxDecoders, static_cast<unsigned>(n),
                                                 std::max(1u, std::thread::hardware_concurrency())})
                                     : 1;
        if (workers <= 1) {
            for (Decoded& d : decodes) {
                d.Decode(assetDir);
                Keep(d);
            }
            decodes.clear();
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
                        decodes[i].Decode(assetDir);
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
                for (size_t i : taken) Keep(decodes[i]);
                kept += taken.size();
                taken.clear();
            }
        }
#endif
        decodes.clear();
    }

    // Makes the textures of a decoded file and caches them, the placeholder for a missing one.
    void Keep(Decoded& d) {
        for (int k = 0; k < 2; ++k) {
            if (!d.wanted[k]) continue;
            ++textureLoads;
            Texture t = MakeTexture(d.copies[k], d.opaqueInset);
            d.copies[k] = nullptr;
            if (!t.tex) {
                if (reportedMissing.insert(d.path).second && log) {
                    log->Error("missing sprite \"" + d.path + "\"");
                }
                t = placeholder;
            }
            textures[k].emplace(d.path, t);
        }
        d.Release();
    }

    // Takes the surface: kept for scaled copies where they are made, freed otherwise.
    Texture MakeTexture(SDL_Surface* s, int opaqueInset) {
        Texture t;
        if (!s) return t;
        t.tex = SDL_CreateTextureFromSurface(renderer, s);
        t.pixelW = t.w = s->w;
        t.pixelH = t.h = s->h;
        t.opaqueInset = opaqueInset;
        if (t.tex) {
            ++texturesMade;
            SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
        }
        if (t.tex && keepScaledCopies) {
            t.pixels = s;
        } else {
            SDL_FreeSurface(s);
        }
        return t;
    }

    // Every sprite and UI image this frame may draw, read ahead of drawing.
    void Prefetch(Scene& scene) {
        for (const Sprite* s : sprites) {
            Want(s->sprite.path, s->flipX != (s->Object().WorldScale().x < 0));
        }
        scene.ForEach<Image>([&](Image& image) {
            if (!image.sprite.Empty() && image.IsActiveAndEnabled()) Want(image.sprite.path, false);
        });
        DecodeWanted();
    }

    void MakeScaled(const Texture& t, ScaledCopy& copy, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        if (SDL_SoftStretchLinear(t.pixels, nullptr, s, nullptr) == 0) {
            copy.tex = SDL_CreateTextureFromSurface(renderer, s);
            copy.opaqueInset = OpaqueInset(s);
        }
        SDL_FreeSurface(s);
        if (copy.tex) ++texturesMade;
    }

    // An unscaled copy: the opaque inside without blending, the border strips blended.
    void CopyUnscaled(SDL_Texture* tex, int inset, const SDL_FRect& dst, Color color) {
        const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
        if (inset <= 0 || To8(color.a) != 255) return Copy(tex, nullptr, dst, color, inset == 0);
        const int i = inset;
        const SDL_Rect inside{i, i, w - 2 * i, h - 2 * i};
        Copy(tex, &inside, {dst.x + i, dst.y + i, dst.w - 2 * i, dst.h - 2 * i}, color, true);
        const SDL_Rect strips[] = {
            {0, 0, w, i}, {0, h - i, w, i}, {0, i, i, h - 2 * i}, {w - i, i, i, h - 2 * i}};
        for (const SDL_Rect& r : strips) {
            Copy(tex, &r,
                 {dst.x + static_cast<float>(r.x), dst.y + static_cast<float>(r.y),
                  static_cast<float>(r.w), static_cast<float>(r.h)},
                 color, false);
        }
    }

    // Draws a sprite texture into a screen rectangle, from a copy at that size when the size
    // has settled and the renderer benefits.
    void Blit(Texture& t, const SDL_FRect& dst, Color color) {
        if (!t.pixels) return Copy(t.tex, nullptr, dst, color, t.opaqueInset == 0);
        const int w = static_cast<int>(std::lround(dst.w));
        const int h = static_cast<int>(std::lround(dst.h));
        if (w <= 0 || h <= 0) return;
        const SDL_FRect snapped{std::round(dst.x), std::round(dst.y), static_cast<float>(w),
                                static_cast<float>(h)};
        if (w == t.pixelW && h == t.pixelH)
            return CopyUnscaled(t.tex, t.opaqueInset, snapped, color);
        ScaledCopy& copy = t.scaled[{w, h}];
        if (copy.lastFrame != frame) {
            copy.lastFrame = frame;
            ++copy.framesSeen;
        }
        if (!copy.tex && copy.framesSeen >= kSettleFrames) MakeScaled(t, copy, w, h);
        if (copy.tex) return CopyUnscaled(copy.tex, copy.opaqueInset, snapped, color);
        Copy(t.tex, nullptr, dst, color, t.opaqueInset == 0);
    }

    void EvictScaledCopies() {
        if (frame % 60 != 0) return;
        for (auto& cache : textures) {
            for (auto& [_, t] : cache) {
                for (auto it = t.scaled.begin(); it != t.scaled.end();) {
                    if (it->second.lastFrame + kScaledKeepFrames >= frame) {
                        ++it;
                        continue;
                    }
                    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
                    it = t.scaled.erase(it);
                }
            }
        }
    }

    TTF_Font* Font(int px, bool bold, int outlinePx) {
        const auto key = std::make_tuple(px, bold, outlinePx);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        const auto file = assetDir / "fonts" / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
        TTF_Font* font = ttfReady ? TTF_OpenFont(file.string().c_str(), px) : nullptr;
        if (!font) {
            if (!fontMissingReported && log) {
                log->Error("cannot open the font " + file.string() + ": " + TTF_GetError());
            }
            fontMissingReported = true;
        } else if (outlinePx > 0) {
            TTF_SetFontOutline(font, outlinePx);
        }
        fonts.emplace(key, font);  // a failure is remembered too: no retry every frame
        return font;
    }

    // A line's glyph coverage, a byte a pixel: the shapes the blended renderer makes, in a
    // quarter of the bytes and a fraction of the time; the colour goes on as it is composed.
    static SDL_Surface* RenderCoverage(TTF_Font* font, const std::string& text, TextAlign align) {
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

    // The glyphs in their colour over a black outline offset by its width, blended as SDL
    // would blend them, into `textPixels`; only the rows with ink, which the entry notes. The
    // font's line height leaves blank rows above and below, and the glyphs' width is tight.
    void Compose(TextEntry& e, SDL_Surface* fill, SDL_Surface* edge, int offset, SDL_Color c) {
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
        textPixels.resize(static_cast<size_t>(w) * e.ink.h);
        const Uint32 rgb = (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
        // The colour at each coverage over black, as SDL's blend leaves it.
        std::array<Uint32, 256> tinted;
        for (Uint32 v = 0; v < 256; ++v) {
            tinted[v] = ((c.r * v / 255) << 16) | ((c.g * v / 255) << 8) | (c.b * v / 255);
        }
        for (int y = top; y <= bottom; ++y) {
            Uint32* out = textPixels.data() + static_cast<size_t>(y - top) * w;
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
    void Upload(TextEntry& e) {
        if (e.ink.w <= 0 || e.ink.h <= 0) return;
        if (e.tex && (e.texW < e.ink.w || e.texH < e.ink.h)) {
            SDL_DestroyTexture(e.tex);
            e.tex = nullptr;
        }
        if (!e.tex) {
            e.tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      e.ink.w, e.ink.h);
            if (!e.tex) return;
            ++texturesMade;
            e.texW = e.ink.w;
            e.texH = e.ink.h;
            SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.tex, SDL_ScaleModeLinear);
        }
        const SDL_Rect area{0, 0, e.ink.w, e.ink.h};
        SDL_UpdateTexture(e.tex, &area, textPixels.data(), e.ink.w * 4);
    }

    // The cached texture of a text, made again only when what it shows has changed. The
    // colour is in the texture and an outline under the glyphs in the same one, because the
    // software renderer tints slowly and every draw saved is a whole text's pixels.
    TextEntry& TextFor(const Text& text, int px, SDL_Color color) {
        TextEntry& e = texts[&text];
        e.lastSeen = frame;
        const ObjectId owner = text.Object().Id();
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
        ++textRenders;
        SDL_Surface* fill = RenderCoverage(Font(px, text.bold, 0), text.text, text.align);
        if (!fill) return e;
        const int edgePx = std::max(1, px / 16);
        SDL_Surface* edge = text.outline
                                ? RenderCoverage(Font(px, text.bold, edgePx), text.text, text.align)
                                : nullptr;
        Compose(e, fill, edge, edgePx, color);
        Upload(e);
        if (edge) SDL_FreeSurface(edge);
        SDL_FreeSurface(fill);
        return e;
    }

    void EvictTexts() {
        if (frame % 60 != 0) return;
        for (auto it = texts.begin(); it != texts.end();) {
            if (it->second.lastSeen + kTextKeepFrames >= frame) {
                ++it;
                continue;
            }
            it->second.Release();
            it = texts.erase(it);
        }
    }

    SDL_FRect ToSdl(const RectTransform::Rect& r) const {
        return {r.x, static_cast<float>(screenH) - (r.y + r.h), r.w, r.h};
    }
    bool OffScreen(const SDL_FRect& d) const {
        return d.x >= static_cast<float>(screenW) || d.y >= static_cast<float>(screenH) ||
               d.x + d.w <= 0 || d.y + d.h <= 0;
    }

    void Copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, Color color,
              bool opaque) {
        const SDL_Color c = ::pd::ToSdl(color);
        if (c.a == 0 || !tex) return;
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_SetTextureBlendMode(tex,
                                opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopyF(renderer, tex, src, &dst);
    }

    struct Placed {
        Texture* texture;
        SDL_FRect dst;
        Color color;
    };
    std::vector<Placed> placed;  // kept to spare an allocation a frame

    // Where each visible sprite goes this frame, in drawing order.
    void GatherSprites(Scene& scene) {
        sprites.clear();
        scene.ForEach<Sprite>([&](Sprite& s) {
            if (!s.sprite.Empty() && s.IsActiveAndEnabled()) sprites.push_back(&s);
        });
        std::stable_sort(sprites.begin(), sprites.end(),
                         [](const Sprite* a, const Sprite* b) { return a->order < b->order; });
    }

    void PlaceSprites(const Camera& camera) {
        placed.clear();
        const float ppu = camera.PixelsPerUnit();
        for (const Sprite* s : sprites) {
            const SceneObject& o = s->Object();
            const Vec3 scale = o.WorldScale();
            const bool mirrored = s->flipX != (scale.x < 0);
            Texture& t = SpriteTexture(s->sprite.path, mirrored);
            const float w = static_cast<float>(t.w) / kPixelsPerUnit * std::abs(scale.x) * ppu;
            const float h = static_cast<float>(t.h) / kPixelsPerUnit * std::abs(scale.y) * ppu;
            const Vec3 c = camera.WorldToScreen(o.Position());
            const SDL_FRect dst{c.x - w * 0.5f, static_cast<float>(screenH) - c.y - h * 0.5f, w, h};
            if (OffScreen(dst) || To8(s->color.a) == 0) continue;
            placed.push_back({&t, dst, s->color});
        }
    }

    // Whether the first sprite hides the whole view (the court does), so clearing is wasted.
    bool FirstSpriteCoversView() const {
        if (placed.empty()) return false;
        const Placed& p = placed.front();
        return p.texture->opaqueInset == 0 && To8(p.color.a) == 255 && p.dst.x <= 0 &&
               p.dst.y <= 0 && p.dst.x + p.dst.w >= static_cast<float>(screenW) &&
               p.dst.y + p.dst.h >= static_cast<float>(screenH);
    }

    // A textured (or plain) polygon fan over part of a rectangle, in unit coordinates of the
    // rectangle with v up; what partial fills are drawn with, so that a fill of 0.3 of an
    // 8-pixel texture is 0.3 and not 0.25.
    void Fan(SDL_Texture* tex, const SDL_FRect& dst, Color color, const std::vector<Vec2>& points) {
        const SDL_Color c = ::pd::ToSdl(color);
        if (c.a == 0 || points.size() < 3) return;
        vertices.clear();
        indices.clear();
        for (const Vec2& p : points) {
            vertices.push_back(
                {{dst.x + p.x * dst.w, dst.y + (1.f - p.y) * dst.h}, c, {p.x, 1.f - p.y}});
        }
        for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
            indices.insert(indices.end(), {0, i, i + 1});
        }
        if (tex) {
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        }
        SDL_RenderGeometry(renderer, tex, vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size()));
    }

    static std::vector<Vec2> FillShape(FillMethod method, float f) {
        switch (method) {
            case FillMethod::Horizontal:
                return {{0, 0}, {f, 0}, {f, 1}, {0, 1}};
            case FillMethod::Vertical:
                return {{0, 0}, {1, 0}, {1, f}, {0, f}};
            case FillMethod::Radial: {
                // Clockwise from the top, in the square's own coordinates: the centre, the top
                // middle, each corner passed, and where the sweep ends on the edge.
                std::vector<Vec2> shape{{0.5f, 0.5f}, {0.5f, 1.f}};
                constexpr float kPi = std::numbers::pi_v<float>;
                const float angle = f * 2.f * kPi;
                constexpr std::array<Vec2, 4> kCorners{{{1, 1}, {1, 0}, {0, 0}, {0, 1}}};
                for (int i = 0; i < 4; ++i) {
                    if (angle > kPi * (0.25f + 0.5f * static_cast<float>(i))) {
                        shape.push_back(kCorners[i]);
                    }
                }
                const float sx = std::sin(angle), sy = std::cos(angle);
                const float reach = 1.f / std::max(std::abs(sx), std::abs(sy));
                shape.push_back({0.5f + 0.5f * sx * reach, 0.5f + 0.5f * sy * reach});
                return shape;
            }
            case FillMethod::None:
                break;
        }
        return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    }

    void DrawImage(const Image& image, const RectTransform::Rect& rect, Color tint) {
        const Color color = Mul(image.color, tint);
        const float fill = std::clamp(image.fillAmount, 0.f, 1.f);
        const bool partial = image.fillMethod != FillMethod::None && fill < 1.f;
        if (partial && fill <= 0.f) return;
        const SDL_FRect dst = ToSdl(rect);
        if (OffScreen(dst)) return;
        if (image.sprite.Empty()) {
            if (partial) return Fan(nullptr, dst, color, FillShape(image.fillMethod, fill));
            const SDL_Color c = ::pd::ToSdl(color);
            if (c.a == 0) return;
            SDL_SetRenderDrawBlendMode(renderer,
                                       c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectF(renderer, &dst);
            return;
        }
        Texture& t = SpriteTexture(image.sprite.path, false);
        if (partial) return Fan(t.tex, dst, color, FillShape(image.fillMethod, fill));
        Blit(t, dst, color);
    }

    void DrawText(const Text& text, const UiPlacement& placement, float canvasScale, Color tint) {
        if (text.text.empty()) return;
        const Color color = Mul(text.color, tint);
        const SDL_Color c = ::pd::ToSdl(color);
        if (c.a == 0) return;
        const int px = std::max(1, static_cast<int>(std::lround(text.fontSize * canvasScale)));
        TextEntry& e = TextFor(text, px, c);
        if (!e.tex || e.ink.w <= 0) return;
        // The line's box is placed in the rectangle; only its inked rows are drawn.
        const RectTransform::Rect rect = placement.Screen();
        const float kx = std::abs(placement.k.x), ky = std::abs(placement.k.y);
        const float w = static_cast<float>(e.w) * kx, h = static_cast<float>(e.h) * ky;
        float x = rect.x + (rect.w - w) * 0.5f;
        if (text.align == TextAlign::Left) x = rect.x;
        if (text.align == TextAlign::Right) x = rect.x + rect.w - w;
        const float top = static_cast<float>(screenH) - (rect.y + rect.h) + (rect.h - h) * 0.5f;
        // Whole pixels: a glyph drawn between two is filtered soft.
        const SDL_FRect dst{std::round(x + static_cast<float>(e.ink.x) * kx),
                            std::round(top + static_cast<float>(e.ink.y) * ky),
                            static_cast<float>(e.ink.w) * kx, static_cast<float>(e.ink.h) * ky};
        const SDL_Rect src{0, 0, e.ink.w, e.ink.h};
        Copy(e.tex, &src, dst, {1, 1, 1, color.a}, false);
    }

    void DrawCanvases(Scene& scene) {
        for (Canvas* canvas : Canvas::Drawn(scene)) {
            const float scale = canvas->ScaleFactor();
            canvas->Walk([&](SceneObject& o, const UiPlacement& placement) {
                const Image* image = o.GetComponent<Image>();
                const Text* text = o.GetComponent<Text>();
                if (!image && !text) return;
                const Button* button = o.GetComponent<Button>();
                const Color tint =
                    button && button->IsEnabled() ? button->CurrentTint() : Color::White();
                if (image && image->IsEnabled()) DrawImage(*image, placement.Screen(), tint);
                if (text && text->IsEnabled()) DrawText(*text, placement, scale, tint);
            });
        }
    }

    // The frame is drawn in pixels of the game's view; a window of another size shows it
    // scaled and letterboxed.
    void FitOutput() {
        int ow = 0, oh = 0, lw = 0, lh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        SDL_RenderGetLogicalSize(renderer, &lw, &lh);
        if ((ow != screenW || oh != screenH) && (lw != screenW || lh != screenH)) {
            SDL_RenderSetLogicalSize(renderer, screenW, screenH);
        }
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path assetDir)
    : impl_(std::make_unique<Impl>(renderer, std::move(assetDir))) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    impl_->ttfReady = TTF_Init() == 0;  // counted: each renderer's TTF_Quit balances its own
    SDL_RendererInfo info;
    impl_->keepScaledCopies =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    impl_->MakePlaceholder();
}

SdlRenderer::~SdlRenderer() {
    for (auto& [_, e] : impl_->texts) e.Release();
    for (auto& cache : impl_->textures) {
        for (auto& [_, t] : cache) {
            if (t.tex != impl_->placeholder.tex) t.Release();
        }
    }
    impl_->placeholder.Release();
    for (auto& [_, font] : impl_->fonts) {
        if (font) TTF_CloseFont(font);
    }
    if (impl_->ttfReady) TTF_Quit();
}

void SdlRenderer::Render(Engine& engine) {
    Impl& m = *impl_;
    ++m.frame;
    m.log = &engine.GetLog();
    m.screenW = engine.ScreenWidth();
    m.screenH = engine.ScreenHeight();
    m.FitOutput();

    Scene& scene = engine.GetScene();
    Camera* camera = Camera::Main(scene);
    m.placed.clear();
    m.sprites.clear();
    if (camera) m.GatherSprites(scene);
    m.Prefetch(scene);
    if (camera) m.PlaceSprites(*camera);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(m.renderer, &lw, &lh);
    // Letterbox bars lie outside every sprite, so a scaled view is always cleared.
    if (lw != 0 || !m.FirstSpriteCoversView()) {
        const SDL_Color bg = ToSdl(camera ? camera->background : Color{0, 0, 0, 1});
        SDL_SetRenderDrawColor(m.renderer, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(m.renderer);
    }
    for (const auto& p : m.placed) m.Blit(*p.texture, p.dst, p.color);
    m.DrawCanvases(scene);
    m.EvictTexts();
    m.EvictScaledCopies();
}

int SdlRenderer::TextRenders() const {
    return impl_->textRenders;
}
int SdlRenderer::TextureLoads() const {
    return impl_->textureLoads;
}
int SdlRenderer::TexturesMade() const {
    return impl_->texturesMade;
}

}  // namespace pd

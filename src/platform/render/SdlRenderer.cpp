#include "platform/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/Ui.h"

namespace pd {

namespace {

constexpr float kPixelsPerUnit = 128.f;  // the art is baked at this density
// Texts not drawn for this many frames give their textures back; a popup shown again within
// that time draws from the cache.
constexpr uint64_t kTextKeepFrames = 600;

Uint8 To8(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}
SDL_Color ToSdl(Color c) {
    return {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
}
Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

struct Texture {
    SDL_Texture* tex = nullptr;
    int pixelW = 0, pixelH = 0;  // of the texture itself
    int w = 0, h = 0;            // as art: the placeholder stands for one world unit
    bool opaque = false;         // no pixel lets anything through: drawn without blending
};

struct TextEntry {
    ObjectId owner;
    std::string text;
    int px = 0;
    bool bold = false;
    bool outline = false;
    TextAlign align = TextAlign::Center;
    SDL_Texture* fill = nullptr;
    SDL_Texture* edge = nullptr;
    int fillW = 0, fillH = 0, edgeW = 0, edgeH = 0, edgePx = 0;
    uint64_t lastSeen = 0;

    void Release() {
        if (fill) SDL_DestroyTexture(fill);
        if (edge) SDL_DestroyTexture(edge);
        fill = edge = nullptr;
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

    Texture placeholder;
    std::array<std::unordered_map<std::string, Texture>, 2> textures;  // plain, mirrored
    std::unordered_set<std::string> reportedMissing;
    std::map<std::tuple<int, bool, int>, TTF_Font*> fonts;
    bool fontMissingReported = false;
    std::unordered_map<const Text*, TextEntry> texts;
    std::vector<Sprite*> sprites;  // kept to spare an allocation a frame
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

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
        placeholder.opaque = true;
    }

    // The texture of a sprite resource, read on first use; a missing one is reported once and
    // drawn as the placeholder from then on.
    const Texture& SpriteTexture(const std::string& path, bool mirrored) {
        auto& cache = textures[mirrored ? 1 : 0];
        if (auto it = cache.find(path); it != cache.end()) return it->second;
        ++textureLoads;
        Texture t = Load(path, mirrored);
        if (!t.tex) {
            if (reportedMissing.insert(path).second && log) {
                log->Error("missing sprite \"" + path + "\"");
            }
            t = placeholder;
        }
        return cache.emplace(path, t).first->second;
    }

    Texture Load(const std::string& path, bool mirrored) {
        const std::filesystem::path file = assetDir / "sprites" / (path + ".png");
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        if (!loaded) return {};
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        if (!s) return {};
        bool opaque = true;
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            if (mirrored) std::reverse(row, row + s->w);
            for (int x = 0; opaque && x < s->w; ++x) opaque = (row[x] >> 24) == 0xFF;
        }
        Texture t;
        t.tex = SDL_CreateTextureFromSurface(renderer, s);
        t.pixelW = t.w = s->w;
        t.pixelH = t.h = s->h;
        t.opaque = opaque;
        SDL_FreeSurface(s);
        if (t.tex) SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
        return t;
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

    SDL_Texture* RenderLine(TTF_Font* font, const std::string& text, TextAlign align, int& w,
                            int& h) {
        if (!font) return nullptr;
        constexpr SDL_Color kWhite{255, 255, 255, 255};  // the colour is applied as it is drawn
        SDL_Surface* s = nullptr;
        if (text.find('\n') != std::string::npos) {
            TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                          : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                      : TTF_WRAPPED_ALIGN_CENTER);
            s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), kWhite, 0);
        } else {
            s = TTF_RenderUTF8_Blended(font, text.c_str(), kWhite);
        }
        if (!s) return nullptr;
        SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, s);
        w = s->w;
        h = s->h;
        SDL_FreeSurface(s);
        if (tex) SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        return tex;
    }

    // The cached textures of a text, made again only when what they show has changed.
    TextEntry& TextFor(const Text& text, int px) {
        TextEntry& e = texts[&text];
        e.lastSeen = frame;
        const ObjectId owner = text.Object().Id();
        if (e.owner == owner && e.text == text.text && e.px == px && e.bold == text.bold &&
            e.outline == text.outline && e.align == text.align) {
            return e;
        }
        e.Release();
        e.owner = owner;
        e.text = text.text;
        e.px = px;
        e.bold = text.bold;
        e.outline = text.outline;
        e.align = text.align;
        if (text.text.empty()) return e;
        ++textRenders;
        e.fill = RenderLine(Font(px, text.bold, 0), text.text, text.align, e.fillW, e.fillH);
        if (text.outline) {
            e.edgePx = std::max(1, px / 16);
            e.edge =
                RenderLine(Font(px, text.bold, e.edgePx), text.text, text.align, e.edgeW, e.edgeH);
        }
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

    void Copy(const Texture& t, const SDL_FRect& dst, Color color) {
        const SDL_Color c = ::pd::ToSdl(color);
        if (c.a == 0 || !t.tex) return;
        SDL_SetTextureColorMod(t.tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t.tex, c.a);
        SDL_SetTextureBlendMode(t.tex,
                                t.opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopyF(renderer, t.tex, nullptr, &dst);
    }

    void Copy(SDL_Texture* tex, const SDL_FRect& dst, Color color) {
        const SDL_Color c = ::pd::ToSdl(color);
        if (c.a == 0 || !tex) return;
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_RenderCopyF(renderer, tex, nullptr, &dst);
    }

    void DrawSprites(Scene& scene, const Camera& camera) {
        sprites.clear();
        scene.ForEach<Sprite>([&](Sprite& s) {
            if (!s.sprite.Empty() && s.IsActiveAndEnabled()) sprites.push_back(&s);
        });
        std::stable_sort(sprites.begin(), sprites.end(),
                         [](const Sprite* a, const Sprite* b) { return a->order < b->order; });
        const float ppu = camera.PixelsPerUnit();
        for (const Sprite* s : sprites) {
            const SceneObject& o = s->Object();
            const Vec3 scale = o.WorldScale();
            const bool mirrored = s->flipX != (scale.x < 0);
            const Texture& t = SpriteTexture(s->sprite.path, mirrored);
            const float w = static_cast<float>(t.w) / kPixelsPerUnit * std::abs(scale.x) * ppu;
            const float h = static_cast<float>(t.h) / kPixelsPerUnit * std::abs(scale.y) * ppu;
            const Vec3 c = camera.WorldToScreen(o.Position());
            const SDL_FRect dst{c.x - w * 0.5f, static_cast<float>(screenH) - c.y - h * 0.5f, w, h};
            if (OffScreen(dst)) continue;
            Copy(t, dst, s->color);
        }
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
                const float angle = f * 2.f * static_cast<float>(M_PI);
                constexpr std::array<Vec2, 4> kCorners{{{1, 1}, {1, 0}, {0, 0}, {0, 1}}};
                for (int i = 0; i < 4; ++i) {
                    if (angle > static_cast<float>(M_PI) * (0.25f + 0.5f * i)) {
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
        const Texture& t = SpriteTexture(image.sprite.path, false);
        if (partial) return Fan(t.tex, dst, color, FillShape(image.fillMethod, fill));
        Copy(t, dst, color);
    }

    void DrawText(const Text& text, const UiPlacement& placement, float canvasScale, Color tint) {
        if (text.text.empty()) return;
        const int px = std::max(1, static_cast<int>(std::lround(text.fontSize * canvasScale)));
        TextEntry& e = TextFor(text, px);
        if (!e.fill) return;
        const Color color = Mul(text.color, tint);
        const RectTransform::Rect rect = placement.Screen();
        const float kx = std::abs(placement.k.x), ky = std::abs(placement.k.y);
        // The box is the outline's when there is one: it is the fill grown on every side.
        const float boxW = static_cast<float>(e.edge ? e.edgeW : e.fillW) * kx;
        const float boxH = static_cast<float>(e.edge ? e.edgeH : e.fillH) * ky;
        float x = rect.x + (rect.w - boxW) * 0.5f;
        if (text.align == TextAlign::Left) x = rect.x;
        if (text.align == TextAlign::Right) x = rect.x + rect.w - boxW;
        const float top = static_cast<float>(screenH) - (rect.y + rect.h) + (rect.h - boxH) * 0.5f;
        if (e.edge) {
            Copy(e.edge, {x, top, boxW, boxH}, {0, 0, 0, color.a});
            x += static_cast<float>(e.edgePx) * kx;
            Copy(e.fill,
                 {x, top + static_cast<float>(e.edgePx) * ky, static_cast<float>(e.fillW) * kx,
                  static_cast<float>(e.fillH) * ky},
                 color);
            return;
        }
        Copy(e.fill, {x, top, boxW, boxH}, color);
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
    impl_->MakePlaceholder();
}

SdlRenderer::~SdlRenderer() {
    for (auto& [_, e] : impl_->texts) e.Release();
    for (auto& cache : impl_->textures) {
        for (auto& [_, t] : cache) {
            if (t.tex != impl_->placeholder.tex) SDL_DestroyTexture(t.tex);
        }
    }
    if (impl_->placeholder.tex) SDL_DestroyTexture(impl_->placeholder.tex);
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
    const SDL_Color bg = ToSdl(camera ? camera->background : Color{0, 0, 0, 1});
    SDL_SetRenderDrawColor(m.renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(m.renderer);
    if (camera) m.DrawSprites(scene, *camera);
    m.DrawCanvases(scene);
    m.EvictTexts();
}

int SdlRenderer::TextRenders() const {
    return impl_->textRenders;
}
int SdlRenderer::TextureLoads() const {
    return impl_->textureLoads;
}

}  // namespace pd

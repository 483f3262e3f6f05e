/*
 * Turns each canvas's tree into draw list items, and readies the textures of elements that are not
 * drawn yet. Draw notes the list and the screen size, then walks the canvases, passing images to
 * DrawImage and texts to DrawText; partly filled images end in Fan. WarmText and KeepHiddenCopies
 * work ahead from the same sizes and colours, so what they prepare matches what a later Draw asks
 * the caches for. KeepHiddenCopies places images by the screen size the last Draw left, so a Draw
 * must come first.
 */
#include "platform/render/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/render/FillGeometry.h"
#include "platform/render/SdlDraw.h"
#include "platform/render/TextCache.h"
#include "platform/render/TextureCache.h"
#include "platform/render/TranslucentFills.h"
#include "platform/render/Ui.h"

namespace pd {

// UI rectangles measure y up from the bottom, SDL down from the top: on a screen 1920 high, y 100
// with height 200 gives a top of 1620.
SDL_FRect UiPainter::ToSdl(const RectTransform::Rect& r) const {
    return {r.x, static_cast<float>(screenH_) - (r.y + r.h), r.w, r.h};
}

void UiPainter::Fan(SDL_Texture* tex, uint64_t content, const SDL_FRect& dst, Color color,
                    const std::vector<Vec2>& points) {
    const SDL_Color c = sdl::ToSdl(color);
    if (c.a == 0 || points.size() < 3) return;
    vertices_.clear();
    indices_.clear();
    for (const Vec2& p : points) {
        vertices_.push_back(
            {{dst.x + p.x * dst.w, dst.y + (1.f - p.y) * dst.h}, c, {p.x, 1.f - p.y}});
    }
    // Every triangle shares point 0, so four points give 0-1-2 and 0-2-3. The shape must be wholly
    // visible from its first point, or triangles would spill outside it.
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
        indices_.insert(indices_.end(), {0, i, i + 1});
    }
    out_->Geometry(tex, content, vertices_.data(), static_cast<int>(vertices_.size()),
                   indices_.data(), static_cast<int>(indices_.size()));
}

void UiPainter::DrawImage(const Image& image, const RectTransform::Rect& rect, Color tint) {
    const Color color = sdl::Mul(image.color, tint);
    const float fill = std::clamp(image.fillAmount, 0.f, 1.f);
    // Without a fill method the amount is ignored; an amount of 1 or more takes the whole-image
    // path.
    const bool partial = image.fillMethod != FillMethod::None && fill < 1.f;
    if (partial && fill <= 0.f) return;
    const SDL_FRect dst = ToSdl(rect);
    if (sdl::OffScreen(dst, screenW_, screenH_)) return;
    if (image.sprite.Empty()) {
        if (partial) return Fan(nullptr, 0, dst, color, FillShape(image.fillMethod, fill));
        const SDL_Color c = sdl::ToSdl(color);
        if (c.a == 0) return;
        if (c.a == 255) return out_->Fill(&dst, c, SDL_BLENDMODE_NONE);
        return fills_.Fill(*out_, dst, c);
    }
    TextureCache::Texture& t = textures_.Get(image.sprite.path, false);
    if (partial) return Fan(t.tex, t.content, dst, color, FillShape(image.fillMethod, fill));
    textures_.Draw(*out_, t, dst, color);
}

void UiPainter::DrawText(const Text& text, const UiPlacement& placement, float canvasScale,
                         Color tint) {
    if (text.text.empty()) return;
    const Color color = sdl::Mul(text.color, tint);
    const SDL_Color c = sdl::ToSdl(color);
    if (c.a == 0) return;
    // WarmText works out the size the same way; if the two differed, a text made ahead would be of
    // the wrong size. 30 at scale 1.25 is 37.5, rounded to 38.
    const int px =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(text.fontSize) * canvasScale)));
    const TextCache::Entry& e = texts_.For(text, px, c);
    if (!e.tex || e.ink.w <= 0) return;
    // The line's box is placed in the rectangle; only its inked rows are drawn.
    const RectTransform::Rect rect = placement.Screen();
    float kx = std::abs(placement.k.x), ky = std::abs(placement.k.y);
    // A line wider than its rectangle (a score of ten digits) is drawn smaller, never cut.
    if (const float wide = static_cast<float>(e.w) * kx; wide > rect.w && rect.w > 0) {
        kx *= rect.w / wide;
        ky *= rect.w / wide;
    }
    const float w = static_cast<float>(e.w) * kx, h = static_cast<float>(e.h) * ky;
    float x = rect.x + (rect.w - w) * 0.5f;
    if (text.align == TextAlign::Left) x = rect.x;
    if (text.align == TextAlign::Right) x = rect.x + rect.w - w;
    const float top = static_cast<float>(screenH_) - (rect.y + rect.h) + (rect.h - h) * 0.5f;
    // Whole pixels: a glyph drawn between two is filtered soft.
    const SDL_FRect dst{std::round(x + static_cast<float>(e.ink.x) * kx),
                        std::round(top + static_cast<float>(e.ink.y) * ky),
                        static_cast<float>(e.ink.w) * kx, static_cast<float>(e.ink.h) * ky};
    // The texture starts at the ink's corner, so the ink's offset in the line goes into the
    // destination alone.
    const SDL_Rect src{0, 0, e.ink.w, e.ink.h};
    // The colour already went to the text cache; white here keeps it from being applied twice, and
    // alpha is added now.
    sdl::Copy(*out_, e.tex, e.rendered, &src, dst, {1, 1, 1, color.a}, false);
}

// The first missing text is made even when `until` has passed, so false means no eligible text was
// missing.
bool UiPainter::WarmText(Scene& scene, bool shown, Clock::time_point until) {
    bool rendered = false;
    for (Text* text : scene.AllOf<Text>()) {
        if (text->text.empty() || text->IsActiveAndEnabled() != shown) continue;
        const Canvas* canvas = nullptr;
        for (const SceneObject* o = &text->Object(); o && !canvas; o = o->Parent()) {
            canvas = o->GetComponent<Canvas>();
        }
        if (!canvas) continue;
        SDL_Color c = sdl::ToSdl(text->color);
        if (c.a == 0) continue;
        // A text caught halfway through a fade is still made at full alpha, since DrawText applies
        // the alpha when copying.
        c.a = 255;
        const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) *
                                                                canvas->ScaleFactor())));
        // Each costs a millisecond or two.
        if (texts_.Holds(*text, px, c) || (rendered && Clock::now() >= until)) continue;
        texts_.For(*text, px, c);
        rendered = true;
    }
    return rendered;
}

bool UiPainter::KeepHiddenCopies(Scene& scene, bool make) {
    bool made = false;
    unread_.clear();
    for (Image* image : scene.AllOf<Image>()) {
        if (image->sprite.Empty() || image->IsActiveAndEnabled()) continue;
        // A partial fill is drawn as geometry from the texture itself.
        if (image->fillMethod != FillMethod::None && image->fillAmount < 1.f) continue;
        const SceneObject& o = image->Object();
        const auto* rt = o.GetComponent<RectTransform>();
        bool onCanvas = false;
        for (const SceneObject* p = &o; p && !onCanvas; p = p->Parent()) {
            onCanvas = p->GetComponent<Canvas>() != nullptr;
        }
        if (!rt || !onCanvas) continue;
        TextureCache::Texture* t = textures_.Find(image->sprite.path, false);
        if (!t) {
            if (!textures_.Holds(image->sprite.path, false)) unread_.push_back(image->sprite.path);
            continue;
        }
        const SDL_FRect dst = ToSdl(rt->ScreenRect());
        if (sdl::OffScreen(dst, screenW_, screenH_)) continue;
        const Button* button = o.GetComponent<Button>();
        // The tint must match Draw's, because the colour helps choose the scaled copy.
        const Color tint = button && button->IsEnabled() ? button->CurrentTint() : Color::White();
        // MakeAhead stands left of the `||` so it runs for every image, even after one has begun:
        // it also marks existing copies as used this frame.
        made = textures_.MakeAhead(*t, dst, sdl::Mul(image->color, tint), make) || made;
    }
    // Started after the loop, since a started batch takes no more pictures.
    if (made) textures_.StartAhead();
    return made;
}

void UiPainter::Draw(DrawList& out, Scene& scene, int screenW, int screenH) {
    out_ = &out;
    screenW_ = screenW;
    screenH_ = screenH;
    for (Canvas* canvas : Canvas::Drawn(scene)) {
        const float scale = canvas->ScaleFactor();
        canvas->Walk([&](SceneObject& o, const UiPlacement& placement) {
            const Image* image = o.GetComponent<Image>();
            const Text* text = o.GetComponent<Text>();
            if (!image && !text) return;
            const Button* button = o.GetComponent<Button>();
            const Color tint =
                button && button->IsEnabled() ? button->CurrentTint() : Color::White();
            // The image goes first, so a text on the same object lies over it.
            if (image && image->IsEnabled()) {
                out.BeginItem(DrawnBy::Image, o.Id());
                DrawImage(*image, placement.Screen(), tint);
            }
            if (text && text->IsEnabled()) {
                out.BeginItem(DrawnBy::Text, o.Id());
                DrawText(*text, placement, scale, tint);
            }
        });
    }
}

}  // namespace pd

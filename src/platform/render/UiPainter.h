#pragma once
#include <SDL.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RectTransform.h"

namespace pd {

class DrawList;
class Scene;
class Image;
class Text;
class TextureCache;
class TextCache;
class TranslucentFills;

// Draws each canvas's tree over the world: images (whole, or partly filled as geometry) and
// texts, tinted by the buttons they sit on. Sprite pictures and text textures come from the
// renderer's caches; what it draws goes into a draw list.
class UiPainter {
public:
    using Clock = std::chrono::steady_clock;

    UiPainter(TextureCache& textures, TextCache& texts, TranslucentFills& fills)
        : textures_(textures), texts_(texts), fills_(fills) {}

    void Draw(DrawList& out, Scene& scene, int screenW, int screenH);
    // Makes ahead the texture of one text that is hidden now (a popup's, a card's), so the frame
    // that shows it has nothing to render, and keeps those made while their objects live.
    // More while the clock is short of `until`. True when it rendered any.
    bool WarmHiddenTexts(Scene& scene, Clock::time_point until = {}) {
        return WarmText(scene, false, until);
    }
    // The same for a text that shows, while the screen keeps the last scene's frame: the new
    // scene's first frame would otherwise render them all.
    bool WarmShownText(Scene& scene, Clock::time_point until = {}) {
        return WarmText(scene, true, until);
    }
    // Keeps the scaled copies the hidden images will be drawn from where they would show now,
    // and with `make`, begins a batch of those missing (their pixels are scaled on a thread), so
    // the frame that shows a popup scales nothing. True when it began any. After Draw, in the
    // same frame.
    bool KeepHiddenCopies(Scene& scene, bool make);
    // The pictures of hidden images the last KeepHiddenCopies found not read (an element made
    // after its scene began, or read at its scene's start no longer held).
    const std::vector<std::string>& UnreadHidden() const { return unread_; }

private:
    bool WarmText(Scene& scene, bool shown, Clock::time_point until);
    void DrawImage(const Image& image, const RectTransform::Rect& rect, Color tint);
    void DrawText(const Text& text, const UiPlacement& placement, float canvasScale, Color tint);
    // A textured (or plain) polygon fan over part of a rectangle, its points in unit
    // coordinates of the rectangle with v up.
    void Fan(SDL_Texture* tex, uint64_t content, const SDL_FRect& dst, Color color,
             const std::vector<Vec2>& points);
    SDL_FRect ToSdl(const RectTransform::Rect& r) const;

    DrawList* out_ = nullptr;
    TextureCache& textures_;
    TextCache& texts_;
    TranslucentFills& fills_;
    int screenW_ = 0, screenH_ = 0;
    std::vector<SDL_Vertex> vertices_;  // kept to spare an allocation a fill
    std::vector<int> indices_;
    std::vector<std::string> unread_;
};

}  // namespace pd

#pragma once
#include <SDL.h>

#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RectTransform.h"

namespace pd {

class Scene;
class Image;
class Text;
class TextureCache;
class TextCache;

// Draws each canvas's tree over the world: images (whole, or partly filled as geometry) and
// texts, tinted by the buttons they sit on. Sprite pictures and text textures come from the
// renderer's caches.
class UiPainter {
public:
    UiPainter(SDL_Renderer* renderer, TextureCache& textures, TextCache& texts)
        : renderer_(renderer), textures_(textures), texts_(texts) {}

    void Draw(Scene& scene, int screenW, int screenH);

private:
    void DrawImage(const Image& image, const RectTransform::Rect& rect, Color tint);
    void DrawText(const Text& text, const UiPlacement& placement, float canvasScale, Color tint);
    // A textured (or plain) polygon fan over part of a rectangle, its points in unit
    // coordinates of the rectangle with v up.
    void Fan(SDL_Texture* tex, const SDL_FRect& dst, Color color, const std::vector<Vec2>& points);
    SDL_FRect ToSdl(const RectTransform::Rect& r) const;

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    TextCache& texts_;
    int screenW_ = 0, screenH_ = 0;
    std::vector<SDL_Vertex> vertices_;  // kept to spare an allocation a fill
    std::vector<int> indices_;
};

}  // namespace pd

#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>

#include "platform/render/Renderer.h"

struct SDL_Renderer;

namespace pd {

// Draws a frame with an SDL renderer the app made (a window's accelerated renderer, or a
// software renderer on a surface for headless screenshots), in pixels of the game's view:
// the main camera's background, the sprites in ascending order, then each canvas's tree.
// Sprite textures are read once per resource path and text textures made once per text;
// nothing is read from disk or made again while a frame looks like the last one. The files a
// frame draws for the first time are decoded together on a few threads before it is drawn.
// On a software renderer the frame is kept in a texture of the view's size and only the
// places where it differs from the last are drawn again, then the whole of it copied out.
// It does not present: the app calls SDL_RenderPresent after Render.
class SdlRenderer : public Renderer {
public:
    SdlRenderer(SDL_Renderer* renderer, std::filesystem::path assetDir);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void Render(Engine& engine) override;
    // Whether a software renderer draws only what changed (it does unless told otherwise);
    // every frame is drawn whole without it.
    void SetDrawChangesOnly(bool on);

    // Whether a new scene's first frame may wait for its pictures' copies, for a few frames
    // at most, while the window goes on showing the last frame presented (off unless told;
    // only a software renderer drawing only what changed makes such copies and keeps that
    // frame). Held: the last call drew nothing to the output, which is not to be presented:
    // the screen is to keep the last frame, not the scene as it is.
    void SetHoldNewScenes(bool on);
    bool Held() const;

    // Work counters, to show that steady frames do none of it.
    int TextRenders() const;      // texts rendered into a texture
    int TextureLoads() const;     // sprite files read (a missing one counts once)
    int TexturesMade() const;     // textures of any kind: sprites, their scaled copies, texts
    size_t InBackground() const;  // sprite decodes the worker has not handed back
    // Sprite textures held now (their scaled copies too), and the bytes of their pixels.
    int SpriteTexturesHeld() const;
    size_t SpriteTextureBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pd

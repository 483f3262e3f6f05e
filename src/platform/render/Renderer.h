#pragma once

namespace pd {

class Engine;

// Draws the scene: sprites through the camera, then the UI canvas.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Render(Engine& engine) = 0;
};

void RegisterRenderComponents(class ComponentRegistry& registry);

}  // namespace pd

#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

class Scene;

// An orthographic camera: `orthographicSize` is half the visible height in world units. Screen
// points are pixels of the game's view, origin at the bottom left; depth is ignored.
class Camera : public Component {
public:
    float orthographicSize = 5.f;
    Color background{0.05f, 0.05f, 0.12f, 1.f};

    float OrthographicSize() const { return orthographicSize; }
    void SetOrthographicSize(float size) { orthographicSize = size; }
    Vec3 ScreenToWorld(Vec3 screen) const;
    Vec3 WorldToScreen(Vec3 world) const;
    int PixelWidth() const;
    int PixelHeight() const;
    // Screen pixels per world unit.
    float PixelsPerUnit() const;

    // The camera tagged "MainCamera" (the first active one), or null.
    static Camera* Main(Scene& scene);
    static void Describe(ComponentSchema<Camera>& s);
};

}  // namespace pd

/*
 * Maps points between screen pixels and world units around the position of the camera's object.
 * One scale, taken from the screen height, serves both axes, so a wider screen shows more of the
 * world at the sides. Depth passes through both conversions unchanged.
 */
#include "platform/render/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace pd {

int Camera::PixelWidth() const {
    return GetEngine().ScreenWidth();
}
int Camera::PixelHeight() const {
    return GetEngine().ScreenHeight();
}

float Camera::PixelsPerUnit() const {
    // A zero or negative size gives 0 instead of a division by zero, and WorldToScreen then puts
    // every point at the screen centre. With size 5, a height of 1920 pixels gives 1920 / 10 =
    // 192.
    if (orthographicSize <= 0.f) return 0.f;
    return static_cast<float>(PixelHeight()) / (2.f * orthographicSize);
}

Vec3 Camera::ScreenToWorld(Vec3 screen) const {
    const Vec3 c = Object().Position();
    const int h = PixelHeight();
    const float unitsPerPixel = h > 0 ? 2.f * orthographicSize / static_cast<float>(h) : 0.f;
    return {c.x + (screen.x - 0.5f * static_cast<float>(PixelWidth())) * unitsPerPixel,
            c.y + (screen.y - 0.5f * static_cast<float>(h)) * unitsPerPixel, screen.z};
}

Vec3 Camera::WorldToScreen(Vec3 world) const {
    const Vec3 c = Object().Position();
    const float ppu = PixelsPerUnit();
    return {0.5f * static_cast<float>(PixelWidth()) + (world.x - c.x) * ppu,
            0.5f * static_cast<float>(PixelHeight()) + (world.y - c.y) * ppu, world.z};
}

Camera* Camera::Main(Scene& scene) {
    for (Component* c : scene.ComponentsOf<Camera>()) {
        auto* camera = static_cast<Camera*>(c);
        if (camera->IsActiveAndEnabled() && camera->Object().CompareTag("MainCamera"))
            return camera;
    }
    return nullptr;
}

void Camera::Describe(ComponentSchema<Camera>& s) {
    s.Field("orthographicSize", &Camera::orthographicSize).Field("background", &Camera::background);
}

}  // namespace pd

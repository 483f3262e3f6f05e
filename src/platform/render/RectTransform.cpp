/*
 * Works out where a UI element lies on the screen by placing rectangles inside one another from
 * the canvas down to the element. Nothing is cached: each query walks up the parents again, so a
 * changed anchor, size or scale counts at the next call. Position queries go through the pivot and
 * the main camera, and setting a world position runs that path backwards into the anchored
 * position.
 */
#include "platform/render/RectTransform.h"

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Canvas.h"

namespace pd {

RectTransform::Rect UiPlacement::Screen() const {
    const Vec2 a = ToScreen({layout.x, layout.y});
    const Vec2 b = ToScreen({layout.x + layout.w, layout.y + layout.h});
    // A negative scale mirrors the corners; the rectangle is the same area.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

UiPlacement UiPlacement::FullScreen(int width, int height) {
    UiPlacement p;
    p.layout = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    p.pivot = {p.layout.w * 0.5f, p.layout.h * 0.5f};
    return p;
}

UiPlacement RectTransform::Place(const UiPlacement& parent, float canvasScale) const {
    const Rect& p = parent.layout;
    const float minX = p.x + p.w * anchorMin.x, maxX = p.x + p.w * anchorMax.x;
    const float minY = p.y + p.h * anchorMin.y, maxY = p.y + p.h * anchorMax.y;
    // With both anchors at 0.5 in a 1080 wide parent, size 100, position 20 and canvas scale 2,
    // the width is 200, the pivot lands at 580 and the left edge at 480.
    const float w = (maxX - minX) + size.x * canvasScale;
    const float h = (maxY - minY) + size.y * canvasScale;
    const Vec2 pv{minX + (maxX - minX) * pivot.x + position.x * canvasScale,
                  minY + (maxY - minY) * pivot.y + position.y * canvasScale};

    UiPlacement out;
    out.layout = {pv.x - w * pivot.x, pv.y - h * pivot.y, w, h};
    out.pivot = pv;
    // Scaling about the pivot, then whatever the ancestors' scales do to that.
    const Vec3 s = Object().LocalScale();
    // Keeps the pivot still under the object's own scale: with an unscaled parent, pivot 100 and
    // scale 2 give offset -100 and k 2, and -100 + 2 * 100 is 100 again.
    out.offset = {parent.offset.x + parent.k.x * pv.x * (1.f - s.x),
                  parent.offset.y + parent.k.y * pv.y * (1.f - s.y)};
    out.k = {parent.k.x * s.x, parent.k.y * s.y};
    return out;
}

namespace {

// The placement the object's own rectangle is placed in (its parent's), and the canvas scale.
UiPlacement ParentPlacementOf(const SceneObject& object, float& scale) {
    std::vector<const SceneObject*> chain;
    const Canvas* canvas = nullptr;
    // Stops at the nearest canvas, so nothing above it counts; with none, the walk reaches the
    // root and the scale stays 1.
    for (const SceneObject* o = object.Parent(); o; o = o->Parent()) {
        if ((canvas = o->GetComponent<Canvas>())) break;
        chain.push_back(o);
    }
    // An object that is itself a canvas gets the whole screen, whatever it hangs under.
    if (object.GetComponent<Canvas>()) {
        canvas = nullptr;
        chain.clear();
    }
    const Engine& engine = object.GetScene().GetEngine();
    UiPlacement placement = UiPlacement::FullScreen(engine.ScreenWidth(), engine.ScreenHeight());
    scale = canvas ? canvas->ScaleFactor() : 1.f;
    // Outermost first, since each placement needs its parent's; an ancestor without a
    // RectTransform passes its parent's on, its own scale ignored.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (auto* rt = (*it)->GetComponent<RectTransform>())
            placement = rt->Place(placement, scale);
    }
    return placement;
}

UiPlacement PlacementOf(const SceneObject& object) {
    float scale = 1.f;
    const UiPlacement parent = ParentPlacementOf(object, scale);
    if (object.GetComponent<Canvas>()) return parent;
    const auto* rt = object.GetComponent<RectTransform>();
    return rt ? rt->Place(parent, scale) : parent;
}

}  // namespace

RectTransform::Rect RectTransform::ScreenRect() const {
    return PlacementOf(Object()).Screen();
}

Vec2 RectTransform::ScreenPivot() const {
    const UiPlacement p = PlacementOf(Object());
    return p.ToScreen(p.pivot);
}

Vec3 RectTransform::WorldPosition() const {
    const Vec2 screen = ScreenPivot();
    Camera* camera = Camera::Main(GetScene());
    return camera ? camera->ScreenToWorld({screen.x, screen.y, 0.f}) : Vec3{screen.x, screen.y};
}

void RectTransform::SetWorldPosition(Vec3 world) {
    Camera* camera = Camera::Main(GetScene());
    const Vec3 target = camera ? camera->WorldToScreen(world) : world;
    float scale = 1.f;
    const UiPlacement parent = ParentPlacementOf(Object(), scale);
    const UiPlacement own = Place(parent, scale);
    const Vec2 now = own.ToScreen(own.pivot);
    // A step of the anchored position moves the pivot by the parent's scaling times the canvas's.
    const float kx = parent.k.x * scale, ky = parent.k.y * scale;
    // The own scale is absent as it leaves the pivot in place. With kx 2, a target 30 pixels away
    // adds 15; a zero factor leaves that axis as it was, avoiding a division by zero.
    if (kx != 0) position.x += (target.x - now.x) / kx;
    if (ky != 0) position.y += (target.y - now.y) / ky;
}

void RectTransform::Describe(ComponentSchema<RectTransform>& s) {
    s.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("position", &RectTransform::position)
        .Field("size", &RectTransform::size)
        .Field("drawOverChildren", &RectTransform::drawOverChildren);
}

}  // namespace pd

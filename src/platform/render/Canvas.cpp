/*
 * Lays out UI trees on the screen and puts them in order. Drawn picks the top-level canvases and
 * sorts them, and Walk goes down one canvas's tree, handing each object it visits to a callback
 * with its placement. One scale, worked out at the root, serves the whole walk, so a nested canvas
 * restarts from the screen's rectangle but keeps the outer canvas's scale.
 */
#include "platform/render/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace pd {

float Canvas::ScaleFactor() const {
    const Engine& engine = GetEngine();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.f;
    const float w = static_cast<float>(engine.ScreenWidth()) / referenceResolution.x;
    const float h = static_cast<float>(engine.ScreenHeight()) / referenceResolution.y;
    // log2 needs a positive ratio, so a screen without size falls back to 1. A 1080 x 2400 screen
    // on the default reference has ratios 1 and 1.25, and a match of 0.5 gives sqrt(1.25), about
    // 1.12.
    if (w <= 0 || h <= 0) return 1.f;
    // Blending in log space keeps a screen twice as wide and half as tall at scale 1.
    return std::exp2(Lerp(std::log2(w), std::log2(h), matchWidthOrHeight));
}

namespace {

using Visitor = std::function<void(SceneObject&, const UiPlacement&)>;

void WalkTree(SceneObject& object, const UiPlacement& parent, const UiPlacement& screen,
              float scale, const Visitor& visit) {
    // Returning here drops the whole subtree, not just this object.
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    UiPlacement placement = parent;
    bool overChildren = false;
    if (object.GetComponent<Canvas>()) {
        placement = screen;  // a canvas's rectangle is the screen, nested or not
    } else if (auto* rt = object.GetComponent<RectTransform>()) {
        placement = rt->Place(parent, scale);
        overChildren = rt->drawOverChildren;
    }
    if (!overChildren) visit(object, placement);
    for (SceneObject* child : object.Children()) WalkTree(*child, placement, screen, scale, visit);
    if (overChildren) visit(object, placement);
}

}  // namespace

void Canvas::Walk(const Visitor& visit) const {
    // WalkTree looks at each object's own flag, so inactive ancestors above the canvas have to be
    // ruled out here.
    if (!Object().ActiveInHierarchy()) return;
    const Engine& engine = GetEngine();
    const UiPlacement screen = UiPlacement::FullScreen(engine.ScreenWidth(), engine.ScreenHeight());
    WalkTree(Object(), screen, screen, ScaleFactor(), visit);
}

std::vector<Canvas*> Canvas::Drawn(Scene& scene) {
    std::vector<Canvas*> out;
    for (Component* component : scene.ComponentsOf<Canvas>()) {
        auto* c = static_cast<Canvas*>(component);
        if (!c->IsActiveAndEnabled()) continue;
        bool nested = false;
        for (SceneObject* o = c->Object().Parent(); o && !nested; o = o->Parent()) {
            nested = o->GetComponent<Canvas>() != nullptr;
        }
        if (!nested) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->order < b->order; });
    return out;
}

void Canvas::Describe(ComponentSchema<Canvas>& s) {
    s.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("order", &Canvas::order);
}

}  // namespace pd

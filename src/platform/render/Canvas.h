#pragma once
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/render/RectTransform.h"

namespace pd {

class Scene;

// The root of a UI tree: scales reference pixels to the screen, as "scale with screen size"
// does: scale = 2^lerp(log2(W / refW), log2(H / refH), matchWidthOrHeight). Its object's
// rectangle is the whole screen.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;  // 0 fits width, 1 fits height, between blends
    int order = 0;                    // canvases draw over the world in ascending order

    float ScaleFactor() const;

    // Every object of this canvas's tree that is active, the canvas's own first, in drawing
    // order (depth first, children in order; an element that draws over its children comes
    // after them), with its placement. Objects without a
    // RectTransform take their parent's placement.
    void Walk(const std::function<void(SceneObject&, const UiPlacement&)>& visit) const;
    // The active, enabled top-level canvases in drawing order (ascending order, ties in scene
    // order). A canvas inside another's tree draws as part of it.
    static std::vector<Canvas*> Drawn(Scene& scene);
    static void Describe(ComponentSchema<Canvas>& s);
};

}  // namespace pd

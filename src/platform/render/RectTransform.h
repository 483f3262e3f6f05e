#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Targets.h"

namespace pd {

struct UiPlacement;

// Placement of a UI element inside its parent's rectangle, in reference pixels of the canvas
// (portrait 1080 x 1920), with anchors so that every aspect ratio shows the whole interface.
// anchorMin/anchorMax are fractions of the parent rectangle (0,0 bottom left); with both equal,
// `size` is the element's size and `position` the offset of its pivot from the anchor. With
// them apart the element stretches between them and `size` is what it has beyond that.
// The object's local scale scales the element and its children about the pivot.
class RectTransform : public Component, public PositionTarget {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position;  // anchored position
    Vec2 size{100, 100};
    // Drawn, and hit by touches, after its own children instead of before them: a button whose
    // children gather behind it.
    bool drawOverChildren = false;

    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin bottom left
        bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
        Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    };
    // The element's rectangle on the screen now.
    Rect ScreenRect() const;
    // The pivot on the screen, and the world point under it through the main camera (what a
    // world object placed "at the button" should use).
    Vec2 ScreenPivot() const;
    Vec3 WorldPosition() const;
    // Moves the anchored position so that the pivot lies over that world point (z is not kept).
    void SetWorldPosition(Vec3 world);
    Vec3 GetPosition() const override { return WorldPosition(); }
    void SetPosition(Vec3 world) override { SetWorldPosition(world); }

    // This element inside a parent placement, at the canvas's scale factor.
    UiPlacement Place(const UiPlacement& parent, float canvasScale) const;
    static void Describe(ComponentSchema<RectTransform>& s);
};

// Where a UI element lies: its layout rectangle, which its children anchor to, and the
// scaling that its own and its ancestors' object scales apply on top (screen = offset + k * p).
struct UiPlacement {
    RectTransform::Rect layout;
    Vec2 pivot;  // the layout pivot point, in layout coordinates
    Vec2 offset;
    Vec2 k{1, 1};

    Vec2 ToScreen(Vec2 p) const { return {offset.x + k.x * p.x, offset.y + k.y * p.y}; }
    RectTransform::Rect Screen() const;
    // The whole screen, unscaled: what a canvas gives its children.
    static UiPlacement FullScreen(int width, int height);
};

}  // namespace pd

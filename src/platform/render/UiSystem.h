#pragma once
#include <vector>
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/ObjectRef.h"

#include "platform/render/RectTransform.h"

namespace pd {

class Button;
class SceneObject;

// Routes the primary touch to the UI, before physics and the frame hooks: a touch that begins
// on a button presses it (visually), and ending it over the same button clicks it. The topmost
// element under the touch takes it; an image marked as a raycast target hides what is below.
class UiSystem {
public:
    explicit UiSystem(Engine& engine) : engine_(engine) {}

    // Once a frame, after the input has arrived.
    void RouteTouch();

    // The topmost element at a screen point that takes touches (a button, or an image that is
    // a raycast target), or null.
    SceneObject* HitAt(Vec2 screen) const;
    // The button that element belongs to (itself or its nearest ancestor with one), pressable
    // or not, or null.
    Button* ButtonAt(Vec2 screen) const;
    // Everything that takes touches on the screen as it is now, in drawing order: one walk of
    // the UI that answers HitAt and ButtonAt for many points, while nothing moves.
    struct Target {
        SceneObject* object;
        RectTransform::Rect screen;
    };
    std::vector<Target> Targets() const;
    static SceneObject* HitAt(const std::vector<Target>& targets, Vec2 screen);
    static Button* ButtonAt(const std::vector<Target>& targets, Vec2 screen);
    // Whether the primary touch (down, or lifted this frame) is over a button, for game code
    // that must leave such touches to the UI.
    bool TouchOverUi() const;
    // The button held down by the touch now, or null.
    Button* PressedButton() const;
    // Whether the primary touch (down, or lifted this frame) began on an element that takes
    // touches: such a touch is the UI's alone until it ends, wherever it moves, and game code
    // must not act on it.
    bool TouchOwnedByUi() const;
    // A replay of a recorded round routes no touch: it says whose each one was.
    void SetTouchOwned(bool owned) { owned_ = owned; }

private:
    static Button* ButtonOf(SceneObject* hit);

    Engine& engine_;
    ObjectRef pressed_;
    bool owned_ = false;  // the touch now began on the UI
};

}  // namespace pd

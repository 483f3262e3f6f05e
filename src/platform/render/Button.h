#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// A pressable element. A press makes it the selected object, then runs its calls in order.
// Its tints multiply the colour of the image and text on its own object.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<MethodCall> onClick;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1.f};
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.6f};

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool on) { interactable = on; }
    bool IsPressed() const { return pressed_; }
    // What a tap on it does; nothing when it is not interactable or not active.
    void Press();
    void SetPressedVisual(bool pressed) { pressed_ = pressed; }
    // The tint its look takes now: disabled, pressed or none (white).
    Color CurrentTint() const;
    static void Describe(ComponentSchema<Button>& s);

private:
    bool pressed_ = false;
};

}  // namespace pd

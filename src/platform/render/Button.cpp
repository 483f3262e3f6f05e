#include "platform/render/Button.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace pd {

void Button::Press() {
    if (!interactable || !IsActiveAndEnabled()) return;
    // Handlers ask the engine which button was pressed, so it is set before any of them runs.
    GetEngine().SetSelectedObject(&Object());
    // A handler may rebind this button's calls; the press runs the ones it started with.
    const std::vector<MethodCall> calls = onClick;
    for (const MethodCall& call : calls) {
        if (!call.Call()) {
            GetLog().Error("button " + Object().Path() + ": " + call.component + "." +
                           (call.method ? call.method->name : std::string("?")) +
                           " has no target any more");
        }
    }
}

Color Button::CurrentTint() const {
    if (!interactable) return disabledTint;
    if (pressed_) return pressedTint;
    return Color::White();
}

void Button::Describe(ComponentSchema<Button>& s) {
    s.Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("pressedTint", &Button::pressedTint)
        .Field("disabledTint", &Button::disabledTint);
}

}  // namespace pd

/*
 * Turns a back key press into a press of the linked button, provided that button exists, is active
 * in the hierarchy and is interactable.
 */
#include "platform/render/BackKeyButton.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Button.h"

namespace pd {

void BackKeyButton::Update() {
    Input& input = GetEngine().GetInput();
    if (!input.BackPressed()) return;
    Button* b = button.Get<Button>();
    if (!b || !b->Object().ActiveInHierarchy() || !b->interactable) return;
    // Comes after the checks, so a key this button cannot use is left for others.
    input.SwallowBack();
    b->Press();  // last: its handler may take this screen away
}

void BackKeyButton::Describe(ComponentSchema<BackKeyButton>& s) {
    s.Field("button", &BackKeyButton::button);
}

}  // namespace pd

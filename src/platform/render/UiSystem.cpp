/*
 * Finds the UI element under a point and turns the primary touch into button presses. RouteTouch
 * takes one list from Targets and answers its questions from that, while the queries that take
 * only a point walk the canvases afresh. Between frames pressed_ and owned_ remember the touch:
 * RouteTouch sets them, PressedButton and TouchOwnedByUi read them, so these two are current only
 * after it has run.
 */
#include "platform/render/UiSystem.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/render/Button.h"
#include "platform/render/Canvas.h"
#include "platform/render/Image.h"

namespace pd {

namespace {

// An enabled button counts even when it is not interactable, so it still shields what lies under
// it.
bool TakesTouches(const SceneObject& object) {
    const auto* image = object.GetComponent<Image>();
    const auto* button = object.GetComponent<Button>();
    return (image && image->IsEnabled() && image->raycastTarget) || (button && button->IsEnabled());
}

}  // namespace

SceneObject* UiSystem::HitAt(Vec2 screen) const {
    SceneObject* top = nullptr;
    // Drawing order: whatever is drawn last at the point is what the finger lands on.
    for (Canvas* canvas : Canvas::Drawn(engine_.GetScene())) {
        canvas->Walk([&](SceneObject& object, const UiPlacement& placement) {
            if (TakesTouches(object) && placement.Screen().Contains(screen)) top = &object;
        });
    }
    return top;
}

std::vector<UiSystem::Target> UiSystem::Targets() const {
    std::vector<Target> out;
    for (Canvas* canvas : Canvas::Drawn(engine_.GetScene())) {
        canvas->Walk([&](SceneObject& object, const UiPlacement& placement) {
            if (TakesTouches(object)) out.push_back({&object, placement.Screen()});
        });
    }
    return out;
}

SceneObject* UiSystem::HitAt(const std::vector<Target>& targets, Vec2 screen) {
    // The list is in drawing order, so the first match from the back is the topmost.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (it->screen.Contains(screen)) return it->object;
    }
    return nullptr;
}

Button* UiSystem::ButtonOf(SceneObject* hit) {
    for (SceneObject* o = hit; o; o = o->Parent()) {
        // Checked before the canvas test, so a button on the canvas object itself still counts;
        // the climb goes no higher.
        if (auto* button = o->GetComponent<Button>(); button && button->IsEnabled()) return button;
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

Button* UiSystem::ButtonAt(Vec2 screen) const {
    return ButtonOf(HitAt(screen));
}

Button* UiSystem::ButtonAt(const std::vector<Target>& targets, Vec2 screen) {
    return ButtonOf(HitAt(targets, screen));
}

bool UiSystem::TouchOverUi() const {
    const Input& input = engine_.GetInput();
    if (!input.TouchHeld() && !input.TouchBegan() && !input.TouchEnded()) return false;
    return ButtonAt(input.TouchPosition()) != nullptr;
}

Button* UiSystem::PressedButton() const {
    return pressed_.Get<Button>();
}

bool UiSystem::TouchOwnedByUi() const {
    const Input& input = engine_.GetInput();
    // owned_ keeps its value after the touch is gone, so the touch state has to be asked as well.
    return owned_ && (input.TouchHeld() || input.TouchBegan() || input.TouchEnded());
}

void UiSystem::RouteTouch() {
    const Input& input = engine_.GetInput();
    const Vec2 at = input.TouchPosition();
    Button* pressed = pressed_.Get<Button>();
    if (!input.TouchBegan() && !pressed) return;
    // One walk of the UI answers every question of this frame: nothing here moves it (the
    // pressed look is a tint).
    const std::vector<Target> targets = Targets();
    if (input.TouchBegan()) {
        SceneObject* hit = HitAt(targets, at);
        // Any element that takes touches claims the touch, even an image with no button.
        owned_ = hit != nullptr;
        if (pressed) pressed->SetPressedVisual(false);
        pressed = ButtonOf(hit);
        if (pressed && !(pressed->IsInteractable() && pressed->IsActiveAndEnabled())) {
            pressed = nullptr;
        }
        pressed_ = pressed ? ObjectRef::To(&pressed->Object()) : ObjectRef();
        if (pressed) pressed->SetPressedVisual(true);
    }
    if (!pressed) return;
    // The look follows the finger: sliding off lets the button up, sliding back presses it.
    const bool over = ButtonOf(HitAt(targets, at)) == pressed;
    // A touch that is gone without having ended lets the button up with no click.
    if (input.TouchEnded() || !input.TouchHeld()) {
        pressed->SetPressedVisual(false);
        pressed_ = ObjectRef();
        // The press comes last, with the look and pressed_ already reset, since its action may
        // change the UI.
        if (input.TouchEnded() && over) pressed->Press();
        return;
    }
    pressed->SetPressedVisual(over);
}

}  // namespace pd

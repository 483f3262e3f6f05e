/*
 * Counts calls made while a life is missing, moves the heart pickup into the court on every third,
 * and gives the life back through LifeIncrease. The life count itself lives in
 * `FloorBallFree::Counter`; this component raises it and paints the slot.
 */
#include "match/LifeController.h"

#include <algorithm>

#include "match/FloorBallFree.h"
#include "platform/core/Engine.h"

namespace pd {

int LifeController::LifeCounter = 0;

void LifeController::Start() {
    LifeCounter = 0;
    slots_ = HeartSlots::Resolve(LifeObject);
    if (SceneObject* panel = LifeObject.Get()) panel->SetActive(false);
}

// With a life missing, calls take LifeCounter 0 to 1 to 2, and the third places the heart and
// starts again at 0. At full lives a call returns early and keeps the progress made.
void LifeController::LifeHandle() {
    if (FloorBallFree::Counter > 2) return;
    if (LifeCounter == 2) {
        Random& random = GetEngine().MatchRandom();
        const float x = random.Range(-2.f, 2.f);
        const float y = random.Range(-0.45f, 2.86f);
        if (SceneObject* heart = GetScene().Find("HeartShowLife")) heart->SetPosition({x, y, 0});
        LifeCounter = 0;
    } else {
        ++LifeCounter;
    }
}

void LifeController::LifeIncrease() {
    if (SceneObject* panel = LifeObject.Get()) panel->SetActive(true);
    FloorBallFree::Counter = std::min(FloorBallFree::Counter + 1, 3);
    StartRoutine(LifeShow());
}

Routine LifeController::LifeShow() {
    co_await Seconds(0.2f);
    // The count is read after the wait, so the slot painted is that of the lives held now.
    HeartSlots::Set(slots_, FloorBallFree::Counter, Color::White());
    co_await Seconds(1.0f);
    if (SceneObject* panel = LifeObject.Get()) panel->SetActive(false);
}

void LifeController::Describe(ComponentSchema<LifeController>& s) {
    s.Field("LifeObject", &LifeController::LifeObject);
}

void LifeController::RegisterCounters(Engine& engine) {
    engine.Counters().push_back(
        {"LifeController.LifeCounter", [] { return Json(LifeCounter); }, [] { LifeCounter = 0; }});
}

}  // namespace pd

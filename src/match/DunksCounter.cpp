/*
 * Keeps the round's score in a static that the basket sensors raise and other match classes read,
 * and the best score in the preferences. A sensor adds its points first and then calls
 * DunksIncrease, which may raise the best and passes the dunk on to LifeController.
 */
#include "match/DunksCounter.h"

#include <string>

#include "common/PrefKeys.h"
#include "common/SceneLookup.h"
#include "match/LifeController.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

int DunksCounter::DunksCount = 0;

void DunksCounter::Start() {
    // A static outlives the scene, so the last match's score has to be cleared here.
    DunksCount = 0;
    SceneLookup::SetText(DunksText.Get(),
                         std::to_string(GetEngine().Prefs().GetInt(PrefKeys::Dunks)));
}

void DunksCounter::DunksIncrease(SceneObject& ball) {
    PrefStore& prefs = GetEngine().Prefs();
    const int best = prefs.GetInt(PrefKeys::Dunks);
    // The best grows by the dunk's points, not to the round's score: 10 and 9 + 2 give 12.
    if (DunksCount > best) {
        if (ball.ChildCount() == 0)
            prefs.SetInt(PrefKeys::Dunks, SceneLookup::SaturatingAdd(best, 1));
        if (ball.ChildCount() == 1)
            prefs.SetInt(PrefKeys::Dunks, SceneLookup::SaturatingAdd(best, 2));
        SceneLookup::SetText(DunksText.Get(), std::to_string(prefs.GetInt(PrefKeys::Dunks)));
    }
    // Runs for every dunk, whether or not the best score grew, since the heart pickup depends on
    // dunks and not on points.
    if (auto* life = SceneLookup::FindComponent<LifeController>(GetScene(), "LifeController")) {
        life->LifeHandle();
    }
}

void DunksCounter::Describe(ComponentSchema<DunksCounter>& s) {
    s.Field("DunksText", &DunksCounter::DunksText);
}

void DunksCounter::RegisterCounters(Engine& engine) {
    engine.Counters().push_back(
        {"DunksCounter.DunksCount", [] { return Json(DunksCount); }, [] { DunksCount = 0; }});
}

}  // namespace pd

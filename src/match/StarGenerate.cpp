/*
 * Spawns stars on a repeating timer while the launcher is enabled, and stops and clears them once
 * the launcher's `Balls` holds three entries. The ids in `StarsShow` link the two halves: StarGen
 * adds them and Update destroys what they name.
 */
#include "match/StarGenerate.h"

#include <string>

#include "common/PrefKeys.h"
#include "common/SceneLookup.h"
#include "match/BallGenerate.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

void StarGenerate::Start() {
    SceneLookup::SetText(StarText.Get(),
                         std::to_string(GetEngine().Prefs().GetInt(PrefKeys::Stars)));
    StarFunc();
}

void StarGenerate::StarFunc() {
    auto* launcher = launcher_.Find(GetScene(), "BallGenerate");
    if (launcher && launcher->Balls.size() > 2) return;
    // Drawn once per call, so the spacing stays even: with 12 s, stars are due at 4, 16 and 28 s.
    const float interval = GetEngine().MatchRandom().Range(10.f, 15.f);
    InvokeRepeating(&StarGenerate::StarGen, 4.f, interval);
}

void StarGenerate::StarGen() {
    auto* launcher = launcher_.Find(GetScene(), "BallGenerate");
    // Skips only this star; the timer keeps running and tries again after the next interval.
    if (!launcher || !launcher->IsEnabled()) return;
    Random& random = GetEngine().MatchRandom();
    const float x = random.Range(-2.f, 2.f);
    const float y = random.Range(-0.45f, 2.86f);
    if (SceneObject* star = GetScene().Instantiate(StarBones, {x, y, 0})) {
        StarsShow.push_back(star->Id());
    }
}

void StarGenerate::Update() {
    auto* launcher = launcher_.Find(GetScene(), "BallGenerate");
    if (!launcher || launcher->Balls.size() != 3) return;
    // Repeats each frame while the size stays 3, and StarFunc must be called again for stars to
    // resume.
    CancelInvokes();
    // Expired stars are gone already; destroying their handles again is harmless.
    for (ObjectId id : StarsShow) GetScene().Destroy(id);
    StarsShow.clear();
}

void StarGenerate::Describe(ComponentSchema<StarGenerate>& s) {
    s.Field("StarBones", &StarGenerate::StarBones).Field("StarText", &StarGenerate::StarText);
}

}  // namespace pd

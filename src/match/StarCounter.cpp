/*
 * Turns a ball's contact with a star into one more saved star, all in a single trigger call: the
 * star's id leaves StarGenerate's list, the object turns invisible and loses its collider, and the
 * raised total goes to the prefs and to the StarCount text.
 */
#include "match/StarCounter.h"

#include <algorithm>
#include <string>

#include "audio/SoundManager.h"
#include "common/PrefKeys.h"
#include "common/SceneLookup.h"
#include "match/StarGenerate.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

void StarCounter::OnTriggerEnter(Collider& other) {
    if (!Object().CompareTag("Star") || !other.Object().CompareTag("Ball")) return;
    SoundManager::Effect(*this, &SoundManager::StarSoundEffect);
    if (auto* stars = SceneLookup::FindComponent<StarGenerate>(GetScene(), "StarGenerate")) {
        std::erase(stars->StarsShow, Object().Id());
    }
    // The star is hidden here, not destroyed: StarAppear's tweens still run and destroy the object
    // at their end.
    SceneLookup::SetColor(&Object(), Color::Clear());
    // Without its collider the star can be neither collected twice nor switched by StarAppear.
    Object().RemoveComponent(Object().GetComponent<PolygonCollider>());
    PrefStore& prefs = GetEngine().Prefs();
    const int total = SceneLookup::SaturatingAdd(prefs.GetInt(PrefKeys::Stars), 1);
    prefs.SetInt(PrefKeys::Stars, total);
    SceneLookup::SetText(GetScene().Find("StarCount"), std::to_string(total));
}

}  // namespace pd

/*
 * Reacts only when the object is the named heart and the visitor is tagged as a ball, then leaves
 * the life count to LifeController.
 */
#include "match/HeartCollision.h"

#include "audio/SoundManager.h"
#include "common/SceneLookup.h"
#include "match/LifeController.h"
#include "platform/physics/Collider.h"

namespace pd {

void HeartCollision::OnTriggerEnter(Collider& other) {
    if (Object().Name() != "HeartShowLife") return;
    if (!other.Object().CompareTag("Ball")) return;
    SoundManager::Effect(*this, &SoundManager::HeartPickup);
    // Moved out of reach rather than destroyed, because LifeController places this same object
    // again later.
    if (SceneObject* heart = GetScene().Find("HeartShowLife")) heart->SetPosition({50, 0, 0});
    if (auto* life = SceneLookup::FindComponent<LifeController>(GetScene(), "LifeController")) {
        life->LifeIncrease();
    }
}

}  // namespace pd

/*
 * Turns a ball entering the basket's trigger into feedback and points: sound, vibration, a popup
 * and a higher shared score. It then passes the ball to DunksCounter, which updates the best score
 * and the count towards a heart pickup, and finally writes the new score on screen.
 */
#include "match/DunksCollision.h"

#include <string>

#include "audio/SoundManager.h"
#include "common/SceneLookup.h"
#include "match/DunksCounter.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/physics/Collider.h"

namespace pd {

void DunksCollision::OnTriggerEnter(Collider& other) {
    SceneObject& ball = other.Object();
    if (!Object().CompareTag("Dunks") || !ball.CompareTag("Ball")) return;
    SoundManager::Effect(*this, &SoundManager::BasketSound);
    GetEngine().GetDevice().Vibrate();

    if (Object().Name() == "DunksCount1") TextPosition = {-3.86103f, -0.46f, 0};
    if (Object().Name() == "DunksCount2") TextPosition = {3.86103f, -0.46f, 0};
    SceneObject* popup = GetScene().Instantiate(HintNumber, TextPosition);
    if (popup) textTemp = popup->Id();

    // The number of children tells the balls apart: none is worth 1 point, one child is worth 2,
    // and any other number adds nothing.
    const size_t children = ball.ChildCount();
    if (children == 0) SceneLookup::SetSprite(popup, "Gameplay/+1");
    if (children == 1) SceneLookup::SetSprite(popup, "Gameplay/+2");
    if (children == 0)
        DunksCounter::DunksCount = SceneLookup::SaturatingAdd(DunksCounter::DunksCount, 1);
    if (children == 1)
        DunksCounter::DunksCount = SceneLookup::SaturatingAdd(DunksCounter::DunksCount, 2);

    // The score must already include this dunk, because DunksIncrease compares it with the stored
    // best.
    if (auto* counter = SceneLookup::FindComponent<DunksCounter>(GetScene(), "DunksCounter")) {
        counter->DunksIncrease(ball);
    }
    SceneLookup::SetText(GetScene().Find("DunksCountNumber"),
                         std::to_string(DunksCounter::DunksCount));
}

void DunksCollision::Describe(ComponentSchema<DunksCollision>& s) {
    s.Field("HintNumber", &DunksCollision::HintNumber);
}

}  // namespace pd

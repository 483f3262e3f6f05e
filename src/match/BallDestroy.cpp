/*
 * Checks the ball's position every frame. Both bounds must hold: a ball at x = 7, y = 0 stays
 * until it drops below -2.59.
 */
#include "match/BallDestroy.h"

#include "common/SceneLookup.h"
#include "match/BallGenerate.h"
#include "platform/core/Scene.h"

namespace pd {

void BallDestroy::Update() {
    const Vec3 p = Object().Position();
    if ((p.x < -6.f || p.x > 6.f) && p.y < -2.59f) {
        GetScene().Destroy(&Object());
        if (auto* launcher = SceneLookup::FindComponent<BallGenerate>(GetScene(), "BallGenerate")) {
            launcher->GenerationDelay();
        }
    }
}

}  // namespace pd

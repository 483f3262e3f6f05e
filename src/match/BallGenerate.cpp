/*
 * Launches the match's balls. Start and later requests go through GenerationDelay, which schedules
 * BallGen half a second on; BallGen picks a launch point, chooses the template by a running count
 * and makes the new ball a child of the launcher. That parenting is what holds back further
 * launches, so a ball must be detached before the next one can come.
 */
#include "match/BallGenerate.h"

#include <string>

#include "common/PrefKeys.h"
#include "common/SceneLookup.h"
#include "common/StoreSelection.h"
#include "match/FloorBallFree.h"
#include "platform/core/Engine.h"
#include "platform/physics/Body.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

void BallGenerate::Start() {
    GetLog().Info(std::to_string(StoreSelection::BallNum));
    GenerationDelay();
}

void BallGenerate::GenerationDelay() {
    GetLog().Info("2 Dafa aya hai.");
    GetLog().Info("Delay " + std::to_string(FloorBallFree::Counter));
    Invoke(&BallGenerate::BallGen, 0.5f);
}

void BallGenerate::BallGen() {
    auto* launcher = SceneLookup::FindComponent<BallGenerate>(GetScene(), "BallGenerate");
    if (!launcher || !launcher->IsEnabled()) return;
    GetLog().Info("skjklfjals");
    // Drawn before the checks below, so a request that stands down still uses up a draw; moving
    // this line would change the sequence of launch points for a given seed.
    RandomNumber = GetEngine().MatchRandom().Range(0, static_cast<int>(BallPos.size()));
    // Only one ball flies at a time: stacked requests find it here and stand down.
    if (Object().ChildCount() > 0) return;
    if (BallPos.empty()) return;

    // ">=": a scene may start the count anywhere, and past 12 it would run on to an overflow.
    CounterForBall = CounterForBall >= 12 ? 0 : CounterForBall + 1;
    // Counting from 0, launches 4, 8 and 12 take template 1. The 13th sets the count back to 0, so
    // the next ones are 17, 21 and 25.
    BallNumber = (CounterForBall == 4 || CounterForBall == 8 || CounterForBall == 12) ? 1 : 0;
    if (BallNumber >= static_cast<int>(Ball.size())) return;

    const Vec2 at = BallPos[RandomNumber];
    SceneObject* ball = GetScene().Instantiate(Ball[BallNumber], {at.x, at.y, 0});
    if (!ball) return;
    tempBall = ball->Id();
    const int skin = GetEngine().Prefs().GetInt(PrefKeys::BallColor);
    SceneLookup::SetSprite(ball, "Gameplay/Balls/" + std::to_string(skin));
    ball->SetParent(&Object());
    if (Body* body = ball->GetComponent<Body>()) {
        // Points 1 and 2 throw the ball right and left, slightly downwards; from other points it
        // keeps the velocity it was created with.
        if (RandomNumber == 1) body->SetVelocity({3, -1});
        if (RandomNumber == 2) body->SetVelocity({-3, -1});
    }
}

void BallGenerate::DumpState(nlohmann::ordered_json& object) const {
    object["CounterForBall"] = CounterForBall;
    object["Balls"] = Balls.size();
}

void BallGenerate::Describe(ComponentSchema<BallGenerate>& s) {
    s.Field("Ball", &BallGenerate::Ball)
        .Field("BallPos", &BallGenerate::BallPos)
        .Field("CounterForBall", &BallGenerate::CounterForBall);
}

}  // namespace pd

#include "match/FloorBallFree.h"

#include <string>

#include "audio/SoundManager.h"
#include "common/SceneLookup.h"
#include "match/BallGenerate.h"
#include "match/GamePlay.h"
#include "match/LifeController.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "services/LeaderBoardController.h"

namespace pd {

int FloorBallFree::Counter = 3;

void FloorBallFree::Start() {
    Counter = 3;
    slots_ = HeartSlots::Resolve(LifeObject);
}

void FloorBallFree::OnTriggerEnter(Collider& other) {
    // The tag as it is now: a ball untagged earlier in this step has already been counted.
    SceneObject& ball = other.Object();
    if (!ball.CompareTag("Ball")) return;
    Scene& scene = GetScene();
    ball.SetParent(nullptr);
    ball.SetTag("Untagged");
    // Out of play it only lies on the floor: continuous collision, there to keep a ball in
    // flight from passing through the paddle and the rims, would make every ball of a pile
    // sweep against every other one each step.
    if (auto* body = ball.GetComponent<Body>()) body->SetBullet(false);
    GetEngine().GetDevice().Vibrate();
    if (SceneObject* heart = scene.Find("HeartShowLife")) heart->SetPosition({50, 50, 0});
    GetLog().Info("Ball children " + std::to_string(ball.ChildCount()));
    // The two-point ball loses its marker on the floor.
    if (ball.ChildCount() == 1) scene.Destroy(ball.Child(0));
    auto* launcher = SceneLookup::FindComponent<BallGenerate>(scene, "BallGenerate");
    if (launcher) {
        launcher->GenerationDelay();
        launcher->Balls.push_back(ball.Id());
    }
    if (SceneObject* panel = LifeObject.Get()) panel->SetActive(true);
    LifeController::LifeCounter = 0;
    GetLog().Info("Life Number is " + std::to_string(Counter));
    StartRoutine(LifeObjectDelay());
}

Routine FloorBallFree::LifeObjectDelay() {
    co_await Seconds(0.2f);
    HeartSlots::Set(slots_, Counter, Color::Clear());
    // Lives stay within 0..3 and the round ends once, on the loss that takes the last life.
    if (Counter > 0) {
        --Counter;
        if (Counter >= 1) {
            GetLog().Info("Lives left " + std::to_string(Counter));
            SoundManager::Effect(*this, &SoundManager::LoseLife);
        } else {
            SoundManager::Effect(*this, &SoundManager::GameOver);
            GameOver();
        }
    }
    co_await Seconds(1.0f);
    if (SceneObject* panel = LifeObject.Get()) panel->SetActive(false);
}

void FloorBallFree::GameOver() {
    Scene& scene = GetScene();
    GetLog().Info("Game Over");
    if (LeaderBoardController::Instance) {
        LeaderBoardController::Instance->SubmitScoresAllGooglePlay();
    } else {
        GetLog().Error("FloorBallFree: no LeaderBoardController in the game; no score submitted");
    }
    if (auto* launcher = SceneLookup::FindComponent<BallGenerate>(scene, "BallGenerate")) {
        launcher->SetEnabled(false);
    }
    GamePlay::ShowHint(scene);
}

void FloorBallFree::Describe(ComponentSchema<FloorBallFree>& s) {
    s.Field("LifeObject", &FloorBallFree::LifeObject);
}

void FloorBallFree::RegisterCounters(Engine& engine) {
    engine.Counters().push_back(
        {"FloorBallFree.Counter", [] { return Json(Counter); }, [] { Counter = 3; }});
}

}  // namespace pd

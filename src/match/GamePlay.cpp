/*
 * Prepares the match scene, then waits for taps. The first tap that the UI does not own ends the
 * tutorial hint and sets GameReset; a tap with no lives left and GameReset set restarts the round
 * in place, without loading the scene again. The restart works on state shared with other classes:
 * the static life, dunk and score counts, the launcher's enabled flag and its list of balls on the
 * floor. The floor's code calls ShowHint at game over, and Restart hides the hint again.
 */
#include "match/GamePlay.h"

#include <string>

#include "audio/SoundManager.h"
#include "common/CameraPropertiesCheck.h"
#include "common/PrefKeys.h"
#include "common/SceneLookup.h"
#include "match/BallGenerate.h"
#include "match/DunksCounter.h"
#include "match/FloorBallFree.h"
#include "match/HeartSlots.h"
#include "match/LifeController.h"
#include "match/StarGenerate.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/UiSystem.h"
#include "platform/tween/Tween.h"
#include "services/MobAdsNetwork.h"

namespace pd {

bool GamePlay::GameReset = false;

namespace {

struct CannonSprite {
    // Name of the scene object that gets the sprite.
    const char* object;
    // End of the sprite path, appended after the number of the chosen cannon.
    const char* part;
};
// The third cannon stands on the left like the first; the second's back is spelt "RihgtBack".
constexpr CannonSprite kCannons[] = {
    {"Canon1Front", "/LeftFront"}, {"Canon1Back", "/LeftBack"},   {"Canon2Front", "/RightFront"},
    {"Canon2Back", "/RihgtBack"},  {"Canon3Front", "/LeftFront"}, {"Canon3Back", "/LeftBack"},
};

}  // namespace

void GamePlay::Start() {
    Engine& engine = GetEngine();
    Scene& scene = GetScene();
    slots_ = HeartSlots::Resolve(LifeObject);

    CameraPropertiesCheck::FitMainCamera(scene, "GamePlay");
    engine.GetInput().SetMultiTouch(false);
    if (MobAdsNetwork::instance) {
        MobAdsNetwork::instance->HideBanner();
    } else {
        GetLog().Error("GamePlay: no MobAdsNetwork in the game; the banner is not hidden");
    }
    GameReset = false;
    // The time scale belongs to the engine and not to the scene, so a value left from before would
    // carry over into the match.
    engine.Time().timeScale = 1.f;
    GameStartTutorial = true;

    ShowHint(scene);
    for (const auto& c : kCannons) {
        // With a stored value of 2, Canon1Front gets "Gameplay/Cannons/Cannon2/LeftFront".
        const int n = engine.Prefs().GetInt(PrefKeys::CannonColor);
        SceneLookup::SetSprite(scene.Find(c.object),
                               "Gameplay/Cannons/Cannon" + std::to_string(n) + c.part);
    }
    const int m = engine.Prefs().GetInt(PrefKeys::PaddleColor);
    SceneLookup::SetSprite(scene.Find("Paddle"), "Gameplay/Bars/" + std::to_string(m));
}

// The tutorial hint: arrows and a pointer swinging left and right, at the match's start and
// again at every game over.
void GamePlay::ShowHint(Scene& scene) {
    // Static and given the scene, so that the floor can show the hint without looking for a
    // GamePlay component.
    SceneLookup::SetColor(scene.Find("Arrows"), Color::White());
    SceneObject* pointer = scene.Find("Pointer");
    SceneLookup::SetColor(pointer, Color::White());
    if (pointer) {
        // Puts the pointer back at the left end first, so each swing covers the same stretch, from
        // x = -0.46 to 1.63.
        pointer->SetLocalPosition({-0.4599999f, -5.08f, 0});
        Tween::MoveTo(*pointer, {1.63f, -5.08f, 0}, 1.f)
            .SetEase(Ease::Linear)
            .SetLoops(-1, Loop::Yoyo);
    }
}

void GamePlay::HideHint() {
    Scene& scene = GetScene();
    SceneLookup::SetColor(scene.Find("Arrows"), Color::Clear());
    SceneObject* pointer = scene.Find("Pointer");
    SceneLookup::SetColor(pointer, Color::Clear());
    // The swing loops without end, so it has to be killed; clearing the colour alone would leave
    // it running unseen.
    if (pointer) Tween::KillPosition(*pointer);
}

void GamePlay::Update() {
    const Input& input = GetEngine().GetInput();
    // A tap on a popup or a button is that element's: it neither ends the hint nor restarts.
    if (!input.TouchBegan() || GetEngine().Ui().TouchOwnedByUi()) return;
    // Only the first tap of a match comes through here. It sets GameReset before the test below,
    // so that same tap already counts for a restart if the lives are gone.
    if (GameStartTutorial) {
        HideHint();
        GameReset = true;
        GameStartTutorial = false;
    }
    if (FloorBallFree::Counter <= 0 && GameReset) Restart();
}

void GamePlay::Restart() {
    Scene& scene = GetScene();
    auto* launcher = SceneLookup::FindComponent<BallGenerate>(scene, "BallGenerate");
    if (launcher) {
        // Destroy the balls before clearing the list, which holds the ids needed to find them.
        for (ObjectId id : launcher->Balls) scene.Destroy(id);
        launcher->Balls.clear();
    }
    LifeController::LifeCounter = 0;
    DunksCounter::DunksCount = 0;
    GameReset = false;
    SceneLookup::SetText(scene.Find("DunksCountNumber"), std::to_string(DunksCounter::DunksCount));
    // The hint shown at game over is not covered by GameStartTutorial, which is false by now, so
    // it is hidden here.
    HideHint();
    if (SceneObject* heart = scene.Find("HeartShowLife")) heart->SetPosition({50, 50, 0});
    // Game over switched the launcher off, and BallGen gives up while it is disabled, so it must
    // be on before the ball requested below comes due.
    if (launcher) launcher->SetEnabled(true);
    // With lives above 0 the restart test in Update fails, and the game over card sees the round
    // as running and hides.
    FloorBallFree::Counter = 3;
    if (SceneObject* panel = LifeObject.Get()) panel->SetActive(true);
    StartRoutine(LifeObjectShow());
    if (auto* stars = SceneLookup::FindComponent<StarGenerate>(scene, "StarGenerate")) {
        stars->StarFunc();
    }
    if (launcher) launcher->GenerationDelay();
    GetLog().Info("MultiplePress");
}

Routine GamePlay::LifeObjectShow() {
    co_await Seconds(0.3f);
    // Through the slots resolved at start: the floor's routine may have hidden the panel since.
    for (int i = 1; i <= 3; ++i) HeartSlots::Set(slots_, i, Color::White());
    // The panel stays up for 0.3 + 0.3 = 0.6 s in all, the second half with the hearts full.
    co_await Seconds(0.3f);
    if (SceneObject* panel = LifeObject.Get()) panel->SetActive(false);
}

void GamePlay::HomeBtn() {
    SoundManager::Effect(*this, &SoundManager::buttonClick);
    GetScene().LoadScene("MainMenu");
}

void GamePlay::ReplayBtn() {
    SoundManager::Effect(*this, &SoundManager::buttonClick);
    GetScene().LoadScene("MainMenu");
}

void GamePlay::Describe(ComponentSchema<GamePlay>& s) {
    s.Field("LifeObject", &GamePlay::LifeObject)
        .Method("HomeBtn", &GamePlay::HomeBtn)
        .Method("ReplayBtn", &GamePlay::ReplayBtn);
}

void GamePlay::RegisterCounters(Engine& engine) {
    engine.Counters().push_back(
        {"GamePlay.GameReset", [] { return Json(GameReset); }, [] { GameReset = false; }});
}

}  // namespace pd

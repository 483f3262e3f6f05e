/*
 * Runs the loading screen between two scenes: it picks a panel, waits until the game's files have
 * arrived, fills the bar in two halves of 2 s and then loads the scene named in the static
 * `SceneName`. Each stage starts the next through a timer or a tween's end. The visit count in
 * GameManager decides both the panel and whether an interstitial is asked for at the halfway
 * point.
 */
#include "menus/LoadingScene.h"

#include "common/CameraPropertiesCheck.h"
#include "menus/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/tween/Tween.h"
#include "services/MobAdsNetwork.h"

namespace pd {

std::string LoadingScene::SceneName;

namespace {
constexpr const char* kMenu = "MainMenu";
constexpr const char* kSelf = "LoadingScene";

void Show(const ObjectRef& ref, bool on) {
    if (SceneObject* o = ref.Get()) o->SetActive(on);
}
}  // namespace

void LoadingScene::Start() {
    Engine& engine = GetEngine();
    CameraPropertiesCheck::FitMainCamera(GetScene(), "LoadingScene");
    // The time scale belongs to the engine, not to a scene, so a value set by the previous scene
    // would still hold here.
    engine.Time().timeScale = 1.f;
    if (MobAdsNetwork::instance) {
        MobAdsNetwork::instance->showBanner();
    } else {
        GetLog().Error("LoadingScene: no MobAdsNetwork in the game; no banner");
    }
    engine.GetInput().SetMultiTouch(false);

    const bool online = engine.GetDevice().NetworkReachable();
    Show(online ? loadingAd : loading, true);

    GameManager& pacing = GameManager::Instance();
    // Starting from 1, the first visit counts 2 and is even, the second counts 3 and is odd. Odd
    // visits show the plain panel even when online; an even visit offline keeps the choice made
    // above.
    ++pacing.addcount;
    const bool even = pacing.addcount % 2 == 0;
    if (!even) {
        Show(loadingAd, false);
        Show(loading, true);
    } else if (online) {
        Show(loadingAd, true);
        Show(loading, false);
    }

    WaitForFiles();
}

// Calls itself again every 0.1 s until the files are in; `toldWaiting_` keeps the log to one line
// however long that takes.
void LoadingScene::WaitForFiles() {
    if (GetEngine().AssetsArriving()) {
        if (!toldWaiting_) GetLog().Info("LoadingScene: waiting for the game's files");
        toldWaiting_ = true;
        Invoke(&LoadingScene::WaitForFiles, 0.1f);
        return;
    }
    FillBar();
}

// The name tests match those in NextScene, so a name that would be turned down there is not
// prepared here. Without a bar, a 2 s timer keeps the same pace.
void LoadingScene::FillBar() {
    // The next scene's file is read now and its pictures decoded while the bar fills, so
    // the change at the end drops no frame.
    if (!SceneName.empty() && SceneName != kSelf) GetScene().Prepare(SceneName);

    SceneObject* bar = fillbar_velko.Get();
    if (!bar) {
        GetLog().Error("LoadingScene: no fillbar_velko; going on without the bar");
        Invoke(&LoadingScene::FirstHalfDone, 2.f);
        return;
    }
    Tween::FillTo(*bar, 0.5f, 2.f).OnComplete([this] { FirstHalfDone(); });
}

void LoadingScene::FirstHalfDone() {
    // Uses the count raised in Start, so the request falls on the same even visits that may show
    // the ad panel.
    if (GameManager::Instance().addcount % 2 == 0) {
        if (MobAdsNetwork::instance) MobAdsNetwork::instance->ShowInterstitial();
    }
    if (SceneObject* bar = fillbar_velko.Get()) {
        Tween::FillTo(*bar, 1.f, 2.f).OnComplete([this] { NextScene(); });
    } else {
        Invoke(&LoadingScene::NextScene, 2.f);
    }
}

void LoadingScene::NextScene() {
    GetLog().Info(SceneName);
    // A name that is missing, unknown or this scene itself would leave the player on an
    // endless bar or a black screen: the menu is the safe way out.
    if (SceneName.empty() || SceneName == kSelf) {
        GetLog().Error("LoadingScene: no scene to load (\"" + SceneName + "\"); back to the menu");
    } else if (GetScene().LoadScene(SceneName)) {
        return;
    } else {
        GetLog().Error("LoadingScene: cannot load \"" + SceneName + "\"; back to the menu");
    }
    GetScene().LoadScene(kMenu);
}

void LoadingScene::Describe(ComponentSchema<LoadingScene>& s) {
    s.Field("loadingAd", &LoadingScene::loadingAd)
        .Field("loading", &LoadingScene::loading)
        .Field("fillbar_velko", &LoadingScene::fillbar_velko)
        .Method("NextScene", &LoadingScene::NextScene);
}

// `SceneName` is static so that it outlasts the scene change; the reset clears it, which NextScene
// treats as no scene and answers with the menu.
void LoadingScene::RegisterCounters(Engine& engine) {
    engine.Counters().push_back(
        {"LoadingScene.SceneName", [] { return Json(SceneName); }, [] { SceneName.clear(); }});
}

}  // namespace pd

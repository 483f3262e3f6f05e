/*
 * Sets up the menu scene and answers its buttons. Start fits the camera, starts the music and then
 * splits on the saved Agreed value: a player who has agreed gets the main page and the ads, while
 * any other gets the agreement popup, which YesAgreed or PrivacyLinkNoBtn closes. The static
 * ExitIsOk tells ExitPopUp whether the back key may open the quit popup, so the handlers of the
 * agreement and privacy boxes keep it in step. PlayBtn leaves the menu by way of LoadingScene.
 */
#include "menus/MainMenu.h"

#include "audio/SoundManager.h"
#include "common/CameraPropertiesCheck.h"
#include "common/PrefKeys.h"
#include "common/SceneLookup.h"
#include "menus/LoadingScene.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "services/LeaderBoardController.h"
#include "services/MobAdsNetwork.h"

namespace pd {

// Being static, it keeps its value when the scene changes, until the next Start sets it anew.
bool MainMenu::ExitIsOk = false;

namespace {
void Show(const ObjectRef& ref, bool on) {
    if (SceneObject* o = ref.Get()) o->SetActive(on);
}
}  // namespace

void MainMenu::Start() {
    Engine& engine = GetEngine();
    CameraPropertiesCheck::FitMainCamera(GetScene(), "MainMenu");
    engine.Time().timeScale = 1.f;
    engine.GetInput().SetMultiTouch(false);
    if (SoundManager* sound = SoundManager::instance) {
        sound->PlayLoop(sound->BGSound);
    } else {
        GetLog().Error("MainMenu: no SoundManager in the game; no music");
    }
    Show(LeaderboardPanal, false);
    Show(ShopPanal, false);

    if (engine.Prefs().GetInt(PrefKeys::Agreed) != 0) {
        ShowMainObject(true);
        Invoke(&MainMenu::ShowAds, 0.5f);
        Show(AgreePolicyPopup, false);
        ExitIsOk = true;
        StartAds();
    } else {
        Show(AgreePolicyPopup, true);
        ExitIsOk = false;
    }

    TellOfNewerSave();

    if (LeaderBoardController::Instance) {
        LeaderBoardController::Instance->SubmitScoresAllGooglePlay();
    } else {
        GetLog().Error("MainMenu: no LeaderBoardController in the game; no score submitted");
    }
    StartRoutine(FireWorkSoundPlay());
}

// Runs as a coroutine, so Start does not wait for it. The 2 s match the default startDelay of
// FireworkBurst, and the sound manager is read after the wait, not carried across it.
Routine MainMenu::FireWorkSoundPlay() {
    co_await Seconds(2.f);
    if (SoundManager* sound = SoundManager::instance) sound->PlayLoop1(sound->FireWorks);
}

void MainMenu::TellOfNewerSave() {
    // Shown above the agreement: the player should know why it asks again.
    Show(NewerSavePopup, false);
    if (!GetEngine().Prefs().TakeNewerFileNotice()) return;
    if (!NewerSavePopup.Get()) {
        GetLog().Error("MainMenu: no NewerSavePopup in the menu; the player is not told");
        return;
    }
    Show(NewerSavePopup, true);
    GetLog().Info("MainMenu: told the player the save is from a newer version and kept as it is");
}

void MainMenu::NewerSaveOkBtn() {
    Click();
    Show(NewerSavePopup, false);
}

void MainMenu::Click() {
    SoundManager::Effect(*this, &SoundManager::buttonClick);
}

void MainMenu::ShowMainObject(bool on) {
    if (LeaderBoardController* lb = LeaderBoardController::Instance) {
        Show(lb->leaderBoredMainObject, on);
    }
}

void MainMenu::StartAds() {
    // The ad service also refuses a second start; asking only when it is not running keeps
    // a return from the match quiet.
    MobAdsNetwork* ads = MobAdsNetwork::instance;
    if (!ads) {
        GetLog().Error("MainMenu: no MobAdsNetwork in the game; no ads");
        return;
    }
    if (!ads->initialized) ads->InitializeAds();
}

// Hides the banner, which LoadingScene::Start shows. Start calls this half a second late, the
// agreement buttons at once.
void MainMenu::ShowAds() {
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->HideBanner();
}

void MainMenu::PlayBtn(std::string NextSceneName) {
    if (SoundManager* sound = SoundManager::instance) sound->StopLoop1();
    ShowMainObject(false);
    Click();
    // Must be set before the load: LoadingScene reads it in Start to prepare the scene and again
    // at the end to load it.
    LoadingScene::SceneName = std::move(NextSceneName);
    GetScene().LoadScene("LoadingScene");
}

void MainMenu::LeaderboardBtn() {
    Click();
    Show(LeaderboardPanal, true);
    Show(ShopPanal, false);
}

void MainMenu::ShopBtn() {
    Click();
    ShowMainObject(false);
    Show(LeaderboardPanal, false);
    Show(ShopPanal, true);

    Scene& scene = GetScene();
    PrefStore& prefs = GetEngine().Prefs();
    if (SceneObject* box = scene.Find("MainStarBox")) {
        SceneLookup::SetText(box->Child(0), std::to_string(prefs.GetInt(PrefKeys::Stars)));
    } else {
        GetLog().Error("MainMenu: no MainStarBox in the shop");
    }
    // Looked up inside the panel, shown or not: the ball page may be hidden behind the tab
    // that was left open, and its items must still be refreshed for when it comes back.
    SceneObject* panel = ShopPanal.Get();
    for (int n = 1; n <= 12; ++n) {
        // The same string is the item's object name in the panel and its key in the prefs, from
        // BallBg1 to BallBg12.
        const std::string name = "BallBg" + std::to_string(n);
        SceneObject* item = SceneLookup::FindInTree(panel, name);
        if (!item) {
            GetLog().Warning("MainMenu: the shop has no item " + name + "; it is skipped");
            continue;
        }
        // Only a stored 1 changes an item: its second child goes and its first turns white. Other
        // values leave it as it is.
        if (prefs.GetInt(name) != 1) continue;
        // Removed only while there are two children, so opening the shop again does not reach for
        // a child already gone.
        if (item->ChildCount() == 2) scene.Destroy(item->Child(1));
        SceneLookup::SetColor(item->Child(0), Color::White());
    }
}

// Serves both panels: it hides the two without asking which was open.
void MainMenu::PanalClose() {
    ShowMainObject(true);
    Click();
    Show(LeaderboardPanal, false);
    Show(ShopPanal, false);
}

void MainMenu::RateBtn() {
    Click();
    const Json& settings = GetEngine().Settings();
    std::string package;
    // The settings are const, so [] cannot add a missing key; both tests must pass before the name
    // is read. Otherwise package stays empty and the check below ends the call.
    if (settings.contains("ads") && settings["ads"].is_object()) {
        package = settings["ads"].value("PackageName", std::string());
    }
    if (package.empty()) {
        GetLog().Error("MainMenu: no package name in the settings; no store page to open");
        return;
    }
    GetEngine().GetDevice().OpenUrl("market://details?id=" + package);
}

void MainMenu::OpenLink(const char* name) {
    const Json& settings = GetEngine().Settings();
    const Json* links = settings.contains("links") ? &settings["links"] : nullptr;
    // Each test guards the next, so their order matters. A missing links block, one that is not an
    // object, a missing name and a value that is not a string all end in the error, and
    // get<std::string>() below meets only a string.
    if (!links || !links->is_object() || !links->contains(name) || !(*links)[name].is_string()) {
        GetLog().Error(std::string("MainMenu: no link \"") + name + "\" in the settings");
        return;
    }
    GetEngine().GetDevice().OpenUrl((*links)[name].get<std::string>());
}

void MainMenu::VisitSite() {
    Click();
    OpenLink("site");
}

void MainMenu::PrivacyBtn() {
    ShowMainObject(false);
    Click();
    // Keeps the back key from opening the quit popup over this box; OKBtn allows it again.
    ExitIsOk = false;
    Show(PrivacyBox, true);
}

void MainMenu::OKBtn() {
    ShowMainObject(true);
    Click();
    ExitIsOk = true;
    Show(PrivacyBox, false);
}

void MainMenu::PrivacyLinkAgreeBtn() {
    // Offline the press does nothing at all, not even the click sound.
    if (!GetEngine().GetDevice().NetworkReachable()) return;
    Click();
    OpenLink("policy");
    ExitIsOk = false;
}

void MainMenu::YesAgreed() {
    PrefStore& prefs = GetEngine().Prefs();
    ShowMainObject(true);
    prefs.SetInt(PrefKeys::Agreed, 1);
    ShowAds();
    // Written before StartAds, so the ads start with the consent already stored.
    prefs.SetInt(PrefKeys::ConsentSet, 1);
    StartAds();
    Show(AgreePolicyPopup, false);
    ExitIsOk = true;
}

void MainMenu::PrivacyLinkNoBtn() {
    ShowMainObject(true);
    ShowAds();
    // Agreed is stored on this path too, so the next Start does not show the popup again.
    GetEngine().Prefs().SetInt(PrefKeys::Agreed, 1);
    Show(AgreePolicyPopup, false);
    ExitIsOk = true;
}

void MainMenu::Describe(ComponentSchema<MainMenu>& s) {
    using M = MainMenu;
    s.Field("LeaderboardPanal", &M::LeaderboardPanal)
        .Field("ShopPanal", &M::ShopPanal)
        .Field("PrivacyBox", &M::PrivacyBox)
        .Field("AgreePolicyPopup", &M::AgreePolicyPopup)
        .Field("NewerSavePopup", &M::NewerSavePopup)
        .Method("ShowAds", &M::ShowAds)
        .Method("PlayBtn", &M::PlayBtn)
        .Method("LeaderboardBtn", &M::LeaderboardBtn)
        .Method("ShopBtn", &M::ShopBtn)
        .Method("PanalClose", &M::PanalClose)
        .Method("RateBtn", &M::RateBtn)
        .Method("VisitSite", &M::VisitSite)
        .Method("PrivacyBtn", &M::PrivacyBtn)
        .Method("OKBtn", &M::OKBtn)
        .Method("PrivacyLinkAgreeBtn", &M::PrivacyLinkAgreeBtn)
        .Method("YesAgreed", &M::YesAgreed)
        .Method("PrivacyLinkNoBtn", &M::PrivacyLinkNoBtn)
        .Method("NewerSaveOkBtn", &M::NewerSaveOkBtn);
}

void MainMenu::RegisterCounters(Engine& engine) {
    // The reset gives the flag the value it has when the process starts.
    engine.Counters().push_back(
        {"MainMenu.ExitIsOk", [] { return Json(ExitIsOk); }, [] { ExitIsOk = false; }});
}

}  // namespace pd

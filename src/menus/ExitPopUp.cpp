#include "menus/ExitPopUp.h"

#include "audio/SoundManager.h"
#include "menus/MainMenu.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "services/LeaderBoardController.h"

namespace pd {

namespace {
void Show(const ObjectRef& ref, bool on) {
    if (SceneObject* o = ref.Get()) o->SetActive(on);
}
SceneObject* MainObject() {
    LeaderBoardController* lb = LeaderBoardController::Instance;
    return lb ? lb->leaderBoredMainObject.Get() : nullptr;
}
}  // namespace

void ExitPopUp::Start() {
    Show(ExitPopBg, false);
    Show(blackTexture, false);
    // A scene file cannot name the persistent manager's channels, so an empty source means the
    // effects channel: the click then follows the sound switch like every other effect.
    if (!buttonAudioSource) {
        if (SoundManager* sound = SoundManager::instance) {
            buttonAudioSource = sound->effectSource;
        } else {
            GetLog().Warning("ExitPopUp: no SoundManager in the game; the click is silent");
        }
    }
}

void ExitPopUp::Update() {
    if (!MainMenu::ExitIsOk) return;
    if (!GetEngine().GetInput().BackHeld()) return;
    SceneObject* popup = ExitPopBg.Get();
    if (!popup || popup->ActiveSelf()) return;
    if (SceneObject* mask = maskingImage.Get(); mask && mask->ActiveInHierarchy()) return;

    GetLog().Info("Exit Button Pressed");
    Show(ExitPopBg, true);
    Show(blackTexture, true);
    HideMainPage();
}

void ExitPopUp::HideMainPage() {
    // Only what is up now is hidden and later restored: a button an open panel (the shop) hid
    // stays hidden until that panel closes. Unset buttons are skipped.
    hidden_.clear();
    for (SceneObject* o :
         {playOfMainPage.Get(), rateOfMainPage.Get(), PrivacyOfMainPage.Get(), MainObject()}) {
        if (!o || !o->ActiveSelf()) continue;
        o->SetActive(false);
        hidden_.push_back(ObjectRef::To(o));
    }
}

void ExitPopUp::RestoreMainPage() {
    for (const ObjectRef& ref : hidden_) Show(ref, true);
    hidden_.clear();
}

void ExitPopUp::PlayClick() {
    if (auto* source = buttonAudioSource.Get<AudioSource>()) source->PlayOneShot(buttonClickSound);
}

void ExitPopUp::YesButton() {
    PlayClick();
    // Everything of this run is on disk before the process goes.
    GetEngine().Prefs().Flush();
    GetEngine().GetDevice().Quit();
}

void ExitPopUp::NoButton() {
    PlayClick();
    Show(ExitPopBg, false);
    Show(blackTexture, false);
    RestoreMainPage();
}

void ExitPopUp::Describe(ComponentSchema<ExitPopUp>& s) {
    using E = ExitPopUp;
    s.Field("ExitPopBg", &E::ExitPopBg)
        .Field("blackTexture", &E::blackTexture)
        .Field("playOfMainPage", &E::playOfMainPage)
        .Field("rateOfMainPage", &E::rateOfMainPage)
        .Field("PrivacyOfMainPage", &E::PrivacyOfMainPage)
        .Field("maskingImage", &E::maskingImage)
        .Field("buttonAudioSource", &E::buttonAudioSource)
        .Field("buttonClickSound", &E::buttonClickSound)
        .Method("YesButton", &E::YesButton)
        .Method("NoButton", &E::NoButton);
}

}  // namespace pd

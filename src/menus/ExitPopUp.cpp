/*
 * Polls the back key each frame and, when the menu allows it, swaps the main page for the quit
 * confirmation; NoButton swaps back and YesButton ends the process. MainMenu::ExitIsOk is the
 * shared gate, and the popup's own active flag is the record of whether it is open. The
 * leaderboard object is reached through LeaderBoardController's instance and left alone when there
 * is none.
 */
#include "menus/ExitPopUp.h"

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
void ShowMainObject(bool on) {
    if (LeaderBoardController* lb = LeaderBoardController::Instance) {
        Show(lb->leaderBoredMainObject, on);
    }
}
}  // namespace

void ExitPopUp::Start() {
    Show(ExitPopBg, false);
    Show(blackTexture, false);
}

void ExitPopUp::Update() {
    if (!MainMenu::ExitIsOk) return;
    if (!GetEngine().GetInput().BackHeld()) return;
    SceneObject* popup = ExitPopBg.Get();
    // While the key stays down, the open popup stops the steps below from running again. Without a
    // popup nothing is hidden either, as there would be no way to bring the page back.
    if (!popup || popup->ActiveSelf()) return;
    if (SceneObject* mask = maskingImage.Get(); mask && mask->ActiveInHierarchy()) return;

    GetLog().Info("Exit Button Pressed");
    Show(ExitPopBg, true);
    Show(blackTexture, true);
    ShowMainPage(false);
    ShowMainObject(false);
}

void ExitPopUp::ShowMainPage(bool on) {
    // Show() skips the buttons a scene leaves unset.
    Show(playOfMainPage, on);
    Show(rateOfMainPage, on);
    Show(PrivacyOfMainPage, on);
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
    // Undoes in full what Update did on opening, so anything more that is hidden there must be
    // shown again here.
    Show(ExitPopBg, false);
    Show(blackTexture, false);
    ShowMainPage(true);
    ShowMainObject(true);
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

/*
 * Runs the settings panel and its two sound switches. Start brings the switch sprites and channel
 * volumes into line with the saved flags, since later presses read their state from the sprites.
 * Both switches go through Toggle, which finds the pressed button through the engine's selection,
 * then changes sprite, flag and volume together. The settings button and the mask start the same
 * routine, PlaySettingButtonsAnim, which opens or closes the panel by the sprite the button shows.
 * Volumes are set on the registered SoundManager's children, so without a manager the switches
 * still change and save but alter no volume.
 */
#include "audio/SoundController.h"

#include "audio/SoundManager.h"
#include "common/PrefKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/tween/Tween.h"
#include "services/LeaderBoardController.h"

namespace pd {

namespace {

constexpr float kOnVolume = 0.3f;
constexpr float kMoveSeconds = 0.05f;
constexpr size_t kPanelChildren = 8;  // four buttons, then the four places they fly out to

// Shown while the panel is closed, so the next run of the routine opens it. The path in settingsSp
// has to end in this name, or a closed panel would take the closing branch again.
const char* const kOpenSprite = "Settings";
// Toggle compares these with the pressed switch's sprite: the effects switch counts as on while it
// shows "music on", the music switch while it shows "sound on". With any other sprite a press
// switches on.
const char* const kEffectsOnSprite = "music on";
const char* const kMusicOnSprite = "sound on";

void ShowSprite(SceneObject* object, const SpritePath& sprite) {
    if (!object) return;
    if (auto* image = object->GetComponent<Image>()) image->sprite = sprite;
}

void SetInteractable(SceneObject* object, bool on) {
    if (!object) return;
    if (auto* button = object->GetComponent<Button>()) button->SetInteractable(on);
}

// To where the target stands at this moment; the four moves of a step start together.
void MoveTo(SceneObject& child, SceneObject& target) {
    Tween::MoveTo(child, Tween::PositionOf(target), kMoveSeconds).SetEase(Ease::Linear);
}

}  // namespace

std::string SoundController::SpriteName(const SpritePath& sprite) {
    const size_t slash = sprite.path.find_last_of('/');
    return slash == std::string::npos ? sprite.path : sprite.path.substr(slash + 1);
}

void SoundController::Start() {
    if (SoundManager* manager = SoundManager::instance) {
        // The background music plays on; what the menu's extra loops left running stops.
        manager->StopLoop1();
        manager->StopLoop2();
        manager->StopLoopEffect();
        manager->StopLoopEffect1();
    } else {
        GetLog().Error("SoundController: no SoundManager in the game; the switches set no volume");
    }
    PrefStore& prefs = GetEngine().Prefs();
    if (prefs.GetInt(PrefKeys::SoundStatusIsOff) != 0) {
        GetLog().Info("here2");
        ShowSprite(soundButton.Get(), soundOffSp);
        GroupVolume(false, 0.f);
    } else {
        GetLog().Info("here1");
        ShowSprite(soundButton.Get(), soundOnSp);
        GroupVolume(false, kOnVolume);
    }
    if (prefs.GetInt(PrefKeys::BGSoundStatusIsOff) != 0) {
        ShowSprite(soundButton1.Get(), musicOffSp);
        GroupVolume(true, 0.f);
    } else {
        ShowSprite(soundButton1.Get(), musicOnSp);
        GroupVolume(true, kOnVolume);
    }
}

void SoundController::GroupVolume(bool music, float volume) {
    // Through the registered manager: a second, unregistered copy in this scene dies with it,
    // and the volumes must stay on the channels that carry on.
    SoundManager* manager = SoundManager::instance;
    if (!manager) return;
    for (SceneObject* child : manager->Object().Children()) {
        // Skips the children of the other group. For the effects, music is false: "loopsound"
        // gives true != false and is passed over, while another name gives false != false and gets
        // the volume.
        if ((child->Name() == "loopsound") != music) continue;
        if (auto* source = child->GetComponent<AudioSource>()) source->SetVolume(volume);
    }
}

SceneObject* SoundController::PressedSwitch(const char* handler, std::string& spriteName) {
    SceneObject* pressed = GetEngine().SelectedObject();
    if (!pressed) {
        GetLog().Warning(std::string("SoundController.") + handler +
                         ": no button is selected; nothing changes");
        return nullptr;
    }
    const auto* image = pressed->GetComponent<Image>();
    if (!image || image->sprite.Empty()) {
        GetLog().Warning(std::string("SoundController.") + handler + ": \"" + pressed->Path() +
                         "\" shows no sprite; it switches on");
        spriteName.clear();
    } else {
        spriteName = SpriteName(image->sprite);
    }
    return pressed;
}

void SoundController::Toggle(bool music) {
    std::string shown;
    SceneObject* pressed = PressedSwitch(music ? "BGSoundOnOff" : "SoundOnOff", shown);
    if (!pressed) return;
    const char* key = music ? PrefKeys::BGSoundStatusIsOff : PrefKeys::SoundStatusIsOff;
    PrefStore& prefs = GetEngine().Prefs();
    if (shown == (music ? kMusicOnSprite : kEffectsOnSprite)) {
        ShowSprite(pressed, music ? musicOffSp : soundOffSp);
        prefs.SetInt(key, 1);
        GroupVolume(music, 0.f);
    } else {
        prefs.SetInt(key, 0);
        ShowSprite(pressed, music ? musicOnSp : soundOnSp);
        GroupVolume(music, kOnVolume);
    }
}

void SoundController::SoundOnOff() {
    Toggle(false);
}

void SoundController::BGSoundOnOff() {
    Toggle(true);
}

void SoundController::showSettingsPanel() {
    SoundManager::Effect(*this, &SoundManager::buttonClick);
    SceneObject* pressed = GetEngine().SelectedObject();
    if (!pressed) return;
    // No second press until the opening has finished.
    SetInteractable(pressed, false);
    // The routine gets a reference instead of the pointer because the button may be destroyed
    // while it waits. It also has to switch the button back on, as it was disabled here.
    StartRoutine(PlaySettingButtonsAnim(ObjectRef::To(pressed)));
}

// Runs the same routine as the settings button, so the sprite still decides between opening and
// closing; with the cross shown it closes.
void SoundController::ClikMaskingImager(SceneObject* SettingPlanel) {
    if (!SettingPlanel) {
        GetLog().Warning("SoundController.ClikMaskingImager: the settings button is gone");
        return;
    }
    StartRoutine(PlaySettingButtonsAnim(ObjectRef::To(SettingPlanel)));
}

void SoundController::ShowLeaderboardButtons(bool show) {
    LeaderBoardController* board = LeaderBoardController::Instance;
    if (!board) return;
    if (SceneObject* root = board->leaderBoredMainObject.Get()) root->SetActive(show);
}

Routine SoundController::PlaySettingButtonsAnim(ObjectRef settingButton) {
    SceneObject* button = settingButton.Get();
    if (!button) co_return;
    if (button->ChildCount() < kPanelChildren) {
        GetLog().Error("SoundController: \"" + button->Path() +
                       "\" needs four buttons and four markers as its first eight children");
        // showSettingsPanel has disabled the button; without this it would stay dead after the
        // early exit.
        SetInteractable(button, true);
        co_return;
    }
    const auto* image = button->GetComponent<Image>();
    // A button without an image counts as open and takes the closing branch.
    const bool opening = image && SpriteName(image->sprite) == kOpenSprite;
    if (opening) {
        ShowSprite(button, crossSp);
        // The pairing is not by equal offset: button 0 goes to marker 6 and button 2 to marker 4,
        // so reordering the children changes where each one lands.
        MoveTo(*button->Child(3), *button->Child(7));
        MoveTo(*button->Child(2), *button->Child(4));
        MoveTo(*button->Child(1), *button->Child(5));
        MoveTo(*button->Child(0), *button->Child(6));
        co_await Seconds(kMoveSeconds);
        // The button may have gone with its scene during the wait, so the reference is resolved
        // again before use.
        if (!(button = settingButton.Get())) co_return;
        // Time stops only after the wait for the moves, and "0MainScene" is not paused while its
        // panel is open.
        if (GetScene().Name() != "0MainScene") GetEngine().Time().timeScale = 0.f;
        if (SceneObject* mask = maskingImage.Get()) mask->SetActive(true);
        SetInteractable(button, true);
        for (size_t i = 0; i < 4; ++i) SetInteractable(button->Child(i), true);
        ShowLeaderboardButtons(false);
    } else {
        for (size_t i = 0; i < 4; ++i) SetInteractable(button->Child(i), false);
        if (SceneObject* mask = maskingImage.Get()) mask->SetActive(false);
        GetEngine().Time().timeScale = 1.f;
        ShowSprite(button, settingsSp);
        for (size_t i = 0; i < 4; ++i) MoveTo(*button->Child(i), *button);
        // A wait of zero seconds instead of kMoveSeconds: the button is switched on without
        // waiting out the return moves.
        co_await Seconds(0.f);
        if (!(button = settingButton.Get())) co_return;
        SetInteractable(button, true);
        // Opening hides the leaderboard in whichever scene this is, but closing brings it back
        // only in the main menu.
        if (GetScene().Name() == "MainMenu") ShowLeaderboardButtons(true);
    }
}

void SoundController::Describe(ComponentSchema<SoundController>& s) {
    s.Field("soundButton", &SoundController::soundButton)
        .Field("soundButton1", &SoundController::soundButton1)
        .Field("maskingImage", &SoundController::maskingImage)
        .Field("soundOnSp", &SoundController::soundOnSp)
        .Field("soundOffSp", &SoundController::soundOffSp)
        .Field("musicOnSp", &SoundController::musicOnSp)
        .Field("musicOffSp", &SoundController::musicOffSp)
        .Field("crossSp", &SoundController::crossSp)
        .Field("settingsSp", &SoundController::settingsSp)
        .Method("SoundOnOff", &SoundController::SoundOnOff)
        .Method("BGSoundOnOff", &SoundController::BGSoundOnOff)
        .Method("showSettingsPanel", &SoundController::showSettingsPanel)
        .Method("ClikMaskingImager", &SoundController::ClikMaskingImager);
}

}  // namespace pd

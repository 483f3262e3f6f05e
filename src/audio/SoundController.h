#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"
#include "platform/time/Routine.h"

namespace pd {

class SceneObject;

// The settings panel: a settings button whose first four children fly out to the next four
// (the markers) and back, a mask that closes it, and the sound and music switches, which are
// saved and applied as volumes on the sound manager's channels. The panel's state is read back
// from the settings button's sprite; the switches' from their own sprites.
class SoundController : public Component {
public:
    ObjectRef soundButton;   // effects switch
    ObjectRef soundButton1;  // music switch
    ObjectRef maskingImage;
    SpritePath soundOnSp;
    SpritePath soundOffSp;
    SpritePath musicOnSp;
    SpritePath musicOffSp;
    SpritePath crossSp;
    SpritePath settingsSp;

    void SoundOnOff();
    void BGSoundOnOff();
    void showSettingsPanel();
    void ClikMaskingImager(SceneObject* SettingPlanel);
    Routine PlaySettingButtonsAnim(ObjectRef settingButton);

    // A sprite is named by the last element of its path: "Settings/music on" is "music on".
    static std::string SpriteName(const SpritePath& sprite);

    void Start() override;
    static void Describe(ComponentSchema<SoundController>& s);

private:
    // Sets the volume of one group of the registered manager's channels: the music group (the
    // children named "loopsound") or the effects group (every other child).
    void GroupVolume(bool music, float volume);
    // The switch that was pressed and the name of the sprite it shows; null when nothing is
    // selected.
    SceneObject* PressedSwitch(const char* handler, std::string& spriteName);
    void Toggle(bool music);
    void ShowLeaderboardButtons(bool show);
};

}  // namespace pd

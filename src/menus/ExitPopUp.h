#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// The back key on the menu opens a quit confirmation; yes quits, no returns to the menu.
class ExitPopUp : public Component {
public:
    ObjectRef ExitPopBg;
    ObjectRef blackTexture;
    ObjectRef playOfMainPage;     // may be left empty
    ObjectRef rateOfMainPage;     // may be left empty
    ObjectRef PrivacyOfMainPage;  // may be left empty
    ObjectRef maskingImage;       // while it is up, the back key is ignored
    ObjectRef buttonAudioSource;  // left empty: the sound manager's effects channel
    ClipPath buttonClickSound;

    void YesButton();
    void NoButton();

    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<ExitPopUp>& s);

private:
    void PlayClick();
    void HideMainPage();
    void RestoreMainPage();

    std::vector<ObjectRef> hidden_;  // what the open question hid, to be shown again by no
};

}  // namespace pd

#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Engine;

// The menu scene: music, the first-start privacy agreement, the score submission, the
// fireworks, and the handlers of the menu's buttons and panels.
class MainMenu : public Component {
public:
    // True while the back key may open the exit confirmation.
    static bool ExitIsOk;

    ObjectRef LeaderboardPanal;
    ObjectRef ShopPanal;
    ObjectRef PrivacyBox;
    ObjectRef AgreePolicyPopup;
    // Tells the player once a session that their save is from a newer version and kept as it is.
    ObjectRef NewerSavePopup;

    void ShowAds();
    void PlayBtn(std::string NextSceneName);
    void LeaderboardBtn();
    void ShopBtn();
    void PanalClose();
    void RateBtn();
    void VisitSite();
    void PrivacyBtn();
    void OKBtn();
    void PrivacyLinkAgreeBtn();
    void YesAgreed();
    void PrivacyLinkNoBtn();
    void NewerSaveOkBtn();
    Routine FireWorkSoundPlay();

    void Start() override;
    static void Describe(ComponentSchema<MainMenu>& s);
    static void RegisterCounters(Engine& engine);

private:
    void Click();
    void ShowMainObject(bool on);
    void OpenLink(const char* name);
    void StartAds();
    void TellOfNewerSave();
};

}  // namespace pd

/*
 * Checks the exit confirmation that the back key opens on the menu. Opening it hides the main page
 * and the leaderboard object, No brings them back, and Yes saves the preferences and asks the
 * engine to quit. The popup opens only when nothing else covers the menu, so the tests write the
 * agreement before StartMenu and then hold the key through HoldBack. The last test runs the popup
 * in a minimal scene without the menu.
 */
#include <fstream>
#include <nlohmann/json.hpp>

#include "menus/ExitPopUp.h"
#include "menus/MainMenu.h"
#include "menus/MenuScene.h"
#include "platform/prefs/PrefStore.h"

namespace pd::test {
namespace {

class ExitConfirmation : public MenuScene {
protected:
    void StartAnswered() {
        // Without this the agreement popup would cover the menu and block the back key. ConsentSet
        // is left unset, so the consent panel is up too, and that one does not block it.
        Prefs().SetInt("Agreed", 1);
        StartMenu();
    }
    bool MainPageShown() { return Shown("PlayBtn") && Shown("RateBtn") && Shown("PrivacyBtn"); }
};

TEST_F(ExitConfirmation, AHeldBackKeyOpensOnceAndNoLetsItOpenAgain) {
    StartAnswered();
    HoldBack(true);
    Frames(30);
    EXPECT_TRUE(Shown("ExitPopBg"));
    EXPECT_TRUE(Shown("BlackTexture"));
    EXPECT_FALSE(MainPageShown());
    EXPECT_FALSE(MainObjectShown());
    // Thirty frames with the key down log one press: an open popup ignores the held key. Closing
    // it is what allows the next opening, not letting go of the key.
    EXPECT_EQ(LogCount("Exit Button Pressed"), 1);

    Press("NoButton");
    EXPECT_FALSE(Shown("ExitPopBg"));
    EXPECT_FALSE(Shown("BlackTexture"));
    EXPECT_TRUE(MainPageShown());
    EXPECT_TRUE(MainObjectShown());
    Frames(1);  // the key is still down
    EXPECT_TRUE(Shown("ExitPopBg"));
    EXPECT_EQ(LogCount("Exit Button Pressed"), 2);
}

TEST_F(ExitConfirmation, NothingOpensWhileSomethingElseHasTheScreen) {
    for (const char* cover : {"AgreePolicyPopup", "PrivacyBox", "MaskingImage"}) {
        SCOPED_TRACE(cover);
        FreshInstall();
        const std::string what = cover;
        if (what != "AgreePolicyPopup") Prefs().SetInt("Agreed", 1);
        StartMenu();
        if (what == "PrivacyBox") Press("PrivacyBtn");
        // The mask is not up after a normal start, so it is switched on by hand; Anywhere also
        // finds hidden objects.
        if (what == "MaskingImage") Anywhere("MaskingImage")->SetActive(true);
        ASSERT_TRUE(Shown(cover));
        HoldBack(true);
        Frames(5);
        HoldBack(false);
        EXPECT_FALSE(Shown("ExitPopBg"));
        EXPECT_FALSE(LogHas("Exit Button Pressed"));
    }
}

TEST_F(ExitConfirmation, YesSavesEverythingBeforeQuitting) {
    StartAnswered();
    HoldBack(true);
    Frames(1);
    // Forgets earlier sounds, so the click found below belongs to the Yes button.
    GetEngine().Audio().ClearEvents();
    Prefs().SetInt("Stars", 42);  // changed in the very frame of the answer
    Press("YesButton");
    EXPECT_TRUE(Sounded("buttonClick"));
    EXPECT_TRUE(GetEngine().QuitRequested());
    // The file is read rather than the store, which would answer 42 from memory even if nothing
    // had been saved.
    std::ifstream in(Prefs().FilePath());
    const auto saved = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(saved.is_discarded());
    EXPECT_EQ(saved["values"]["Stars"]["i"], 42);
}

// The main-page buttons are optional: a scene without them opens and closes all the same.
TEST_F(EngineFixture, AnExitPopupWithoutMainPageButtonsOpensAndCloses) {
    LoadSceneJson(R"({"scene": "Bare", "objects": [
        {"name": "Exit", "components": {"ExitPopUp": {
            "ExitPopBg": "Pop", "blackTexture": "Black", "maskingImage": "Mask"}}},
        {"name": "Pop"}, {"name": "Black"}, {"name": "Mask", "active": false},
        {"name": "PlayBtn"}]})");
    // No MainMenu runs in this scene, so the flag is set here.
    MainMenu::ExitIsOk = true;
    Frames(1);
    EXPECT_FALSE(Find("Pop"));
    GetEngine().GetInput().Back(true);
    Frames(1);
    EXPECT_TRUE(Find("Pop"));
    EXPECT_TRUE(Find("Black"));
    // PlayBtn exists but is not wired to the popup, so it has to stay visible throughout.
    EXPECT_TRUE(Find("PlayBtn"));
    GetEngine().GetInput().Back(false);
    Get("Exit").GetComponent<ExitPopUp>()->NoButton();
    EXPECT_FALSE(Find("Pop"));
    EXPECT_FALSE(Find("Black"));
    EXPECT_TRUE(Find("PlayBtn"));
}

}  // namespace
}  // namespace pd::test

/*
 * Drives the menu's exit question through the back key and its two answers, and checks what it
 * hides, brings back, plays and saves. Most tests write prefs, start the real menu, hold the key
 * and run a frame so that the question can open, then press an answer. The order matters: prefs go
 * in before the start, and the key is released before No wherever a frame follows and the question
 * must stay closed. The last test wires the popup into a bare scene instead.
 */
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "audio/SoundManager.h"
#include "menus/ExitPopUp.h"
#include "menus/MainMenu.h"
#include "menus/MenuScene.h"
#include "platform/prefs/PrefStore.h"

namespace pd::test {
namespace {

class ExitConfirmation : public MenuScene {
protected:
    // With only the agreement stored, the consent panel is still up after this start; it does not
    // keep the back key from opening the question.
    void StartAnswered() {
        Prefs().SetInt("Agreed", 1);
        StartMenu();
    }
    // True only when all three buttons are shown, so a false result proves no more than that one
    // of them is hidden.
    bool MainPageShown() { return Shown("PlayBtn") && Shown("RateBtn") && Shown("PrivacyBtn"); }
};

TEST_F(ExitConfirmation, AHeldBackKeyOpensOnceAndNoLetsItOpenAgain) {
    StartAnswered();
    HoldBack(true);
    // Thirty frames with the key down must log a single opening, so an open question ignores the
    // held key.
    Frames(30);
    EXPECT_TRUE(Shown("ExitPopBg"));
    EXPECT_TRUE(Shown("BlackTexture"));
    EXPECT_FALSE(MainPageShown());
    EXPECT_FALSE(MainObjectShown());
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
        // The agreement popup would block the key by itself, so it is answered beforehand when
        // another cover is under test.
        if (what != "AgreePolicyPopup") Prefs().SetInt("Agreed", 1);
        StartMenu();
        if (what == "PrivacyBox") Press("PrivacyBtn");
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
    GetEngine().Audio().ClearEvents();
    Prefs().SetInt("Stars", 42);  // changed in the very frame of the answer
    Press("YesButton");
    EXPECT_TRUE(Sounded("buttonClick"));
    EXPECT_TRUE(GetEngine().QuitRequested());
    // Read from disk, because the store in memory would give 42 even if nothing had been saved.
    std::ifstream in(Prefs().FilePath());
    // With exceptions off, a missing or broken file gives a discarded value, which the assertion
    // below reports.
    const auto saved = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(saved.is_discarded());
    EXPECT_EQ(saved["values"]["Stars"]["i"], 42);
}

// The question's click is an effect like any other: it plays on the effects channel of the
// sound manager, at the volume the sound switch gave that group.
TEST_F(ExitConfirmation, TheClickFollowsTheEffectsSwitch) {
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off ? "effects off" : "effects on");
        FreshInstall();
        Prefs().SetInt("SoundStatusIsOff", off ? 1 : 0);
        StartAnswered();
        const std::string channel = SoundManager::instance->effectSource.Get()->Path();
        // No comes first because it leaves the game running for the second round, while Yes asks
        // to quit.
        for (const char* answer : {"NoButton", "YesButton"}) {
            SCOPED_TRACE(answer);
            HoldBack(true);
            Frames(1);
            HoldBack(false);
            ASSERT_TRUE(Shown("ExitPopBg"));
            GetEngine().Audio().ClearEvents();
            Press(answer);
            std::vector<SoundEvent> clicks;
            for (const SoundEvent& e : GetEngine().Audio().Events()) {
                if (e.clip == "buttonClick") clicks.push_back(e);
            }
            ASSERT_EQ(clicks.size(), 1u);
            EXPECT_EQ(clicks[0].object, channel);
            EXPECT_EQ(clicks[0].volume, off ? 0.f : 0.3f);
        }
    }
}

// No brings back what the question hid, not what an open panel had hidden before it: over the
// shop the leaderboard's buttons stay away until the shop itself closes.
TEST_F(ExitConfirmation, NoRestoresOnlyWhatTheQuestionHid) {
    struct Case {
        const char* open;  // null: the bare menu
        const char* close;
    };
    for (const Case c : {Case{nullptr, nullptr}, Case{"ShopBtn", "PanalClose"},
                         Case{"LeaderboardBtn", "LeaderboardPanalClose"}}) {
        SCOPED_TRACE(c.open ? c.open : "bare menu");
        FreshInstall();
        StartAnswered();
        if (c.open) Press(c.open);
        Frames(1);
        SceneObject* mainObject = LeaderBoardController::Instance->leaderBoredMainObject.Get();
        // Each object's own switch is compared, not its visibility, so a hidden parent cannot mask
        // a wrong restore.
        auto states = [&] {
            return std::vector<bool>{Get("PlayBtn").ActiveSelf(), Get("RateBtn").ActiveSelf(),
                                     Get("PrivacyBtn").ActiveSelf(), mainObject->ActiveSelf()};
        };
        // Taken after the panel has opened, so whatever the panel hid is part of the state No must
        // return to.
        const std::vector<bool> before = states();
        HoldBack(true);
        Frames(1);
        HoldBack(false);
        ASSERT_TRUE(Shown("ExitPopBg"));
        EXPECT_FALSE(MainPageShown());
        EXPECT_FALSE(MainObjectShown());
        Press("NoButton");
        Frames(1);
        EXPECT_EQ(states(), before);
        if (!c.open) continue;
        const std::string open = c.open;
        EXPECT_EQ(MainObjectShown(), open != "ShopBtn") << "the shop hid the leaderboard";
        Press(c.close);
        Frames(1);
        EXPECT_TRUE(MainObjectShown());
        EXPECT_TRUE(MainPageShown());
    }
}

// The main-page buttons are optional: a scene without them opens and closes all the same.
TEST_F(EngineFixture, AnExitPopupWithoutMainPageButtonsOpensAndCloses) {
    // PlayBtn exists here but is not wired to the popup, so it must stay shown throughout. Mask
    // starts inactive because a shown masking image blocks the question.
    LoadSceneJson(R"({"scene": "Bare", "objects": [
        {"name": "Exit", "components": {"ExitPopUp": {
            "ExitPopBg": "Pop", "blackTexture": "Black", "maskingImage": "Mask"}}},
        {"name": "Pop"}, {"name": "Black"}, {"name": "Mask", "active": false},
        {"name": "PlayBtn"}]})");
    // No menu runs in this scene to set the flag, so the test sets it.
    MainMenu::ExitIsOk = true;
    Frames(1);
    EXPECT_FALSE(Find("Pop"));
    GetEngine().GetInput().Back(true);
    Frames(1);
    EXPECT_TRUE(Find("Pop"));
    EXPECT_TRUE(Find("Black"));
    EXPECT_TRUE(Find("PlayBtn"));
    GetEngine().GetInput().Back(false);
    // Called directly, as the scene has no button to press; the checks that follow see its effect
    // without another frame.
    Get("Exit").GetComponent<ExitPopUp>()->NoButton();
    EXPECT_FALSE(Find("Pop"));
    EXPECT_FALSE(Find("Black"));
    EXPECT_TRUE(Find("PlayBtn"));
}

}  // namespace
}  // namespace pd::test

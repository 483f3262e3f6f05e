#include <optional>

#include "menus/MenuScene.h"
#include "platform/render/RectTransform.h"

namespace pd::test {
namespace {

class ConsentPanel : public MenuScene {
protected:
    // A start with the agreement answered in an earlier run and consent never asked: only this
    // panel is up, and the ads have started without waiting for it.
    void StartAtThePanel() {
        Prefs().SetInt("Agreed", 1);
        StartMenu();
        ASSERT_TRUE(Shown("ConsentPanel"));
        ASSERT_EQ(Initializations(), 1) << "the menu starts the ads for an answered agreement";
    }
    // Every ad request made once the client is up, personalised or not.
    std::vector<bool> NonPersonalised() {
        std::vector<bool> npa;
        for (const auto& l : Ads().Loads()) npa.push_back(l.request.NonPersonalised());
        return npa;
    }
};

TEST_F(ConsentPanel, TheAnswersKeepConsentAndStartTheAdsOnce) {
    struct Case {
        const char* button;
        std::optional<int> stored;
        bool panelShown;
    };
    for (const Case c : {Case{"Accept", 1, false}, Case{"Decline", 0, false},
                         Case{"ShowPrivacy", std::nullopt, true}}) {
        SCOPED_TRACE(c.button);
        FreshInstall();
        StartAtThePanel();
        Press(c.button);
        Advance(1);
        EXPECT_EQ(Shown("ConsentPanel"), c.panelShown);
        EXPECT_EQ(Prefs().Has("ConsentSet"), c.stored.has_value());
        if (!c.stored) {
            EXPECT_TRUE(Shown("PrivacyPanel"));
            Press("PrivacyOkay");
            EXPECT_FALSE(Shown("PrivacyPanel"));
            EXPECT_TRUE(Shown("ConsentPanel"));
            EXPECT_FALSE(Prefs().Has("ConsentSet"));
            continue;
        }
        EXPECT_EQ(Prefs().GetInt("ConsentSet"), *c.stored);
        EXPECT_EQ(Initializations(), 1) << "the answer starts them no second time";
        ASSERT_FALSE(Ads().Loads().empty());
        for (bool npa : NonPersonalised()) EXPECT_EQ(npa, *c.stored != 1);

        // Asked once: a later start keeps the panel away and starts the ads at once.
        Relaunch();
        StartMenu();
        EXPECT_FALSE(Shown("ConsentPanel"));
        EXPECT_EQ(Initializations(), 1);
    }
}

// The leaderboard's buttons are shown again the moment the agreement is answered, while this
// panel is still up: they must stay beneath it, for the eye and for the finger.
TEST_F(ConsentPanel, CoversTheLeaderboardsSignInButton) {
    StartMenu();
    Press("YesAgreed");
    ASSERT_TRUE(Shown("ConsentPanel"));
    SceneObject* login = LeaderBoardController::Instance->loginButton.Get();
    ASSERT_NE(login, nullptr);
    login->SetActive(true);
    ASSERT_TRUE(MainObjectShown() && login->ActiveInHierarchy());
    const Vec2 spot = login->GetComponent<RectTransform>()->ScreenRect().Center();

    Tap(spot.x, spot.y);
    Advance(0.5);
    EXPECT_FALSE(Games().ChooserShown()) << "a tap on the panel reached the sign-in button";
    EXPECT_TRUE(Shown("ConsentPanel"));

    // Once the panel is answered, the same spot is the sign-in button's.
    Press("Accept");
    Advance(0.5);
    Tap(spot.x, spot.y);
    Advance(0.5);
    EXPECT_TRUE(Games().ChooserShown());
}

TEST_F(ConsentPanel, ADeclineAfterAgreeingIsTheLastWord) {
    StartMenu();
    Press("YesAgreed");
    EXPECT_EQ(Prefs().GetInt("ConsentSet"), 1);
    EXPECT_TRUE(Shown("ConsentPanel"));
    Press("Decline");
    Advance(1);
    EXPECT_EQ(Prefs().GetInt("ConsentSet"), 0);
    EXPECT_EQ(Initializations(), 1);  // both asked in the same start; the client started once
    ASSERT_FALSE(Ads().Loads().empty());
    for (bool npa : NonPersonalised()) EXPECT_TRUE(npa);
}

}  // namespace
}  // namespace pd::test

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "menus/LoadingScene.h"
#include "menus/MainMenu.h"
#include "menus/MenuScene.h"
#include "platform/render/RectTransform.h"
#include "platform/render/Text.h"

namespace pd::test {
namespace {

using MainMenuScene = MenuScene;

bool IsWhite(SceneObject* o) {
    ColorTarget* c = SceneLookup::ColorOf(o);
    return c && c->GetColor().r == 1 && c->GetColor().g == 1 && c->GetColor().b == 1 &&
           c->GetColor().a == 1;
}

TEST_F(MainMenuScene, FirstStartAsksForTheAgreementAndStartsNoAds) {
    StartMenu();
    EXPECT_TRUE(Shown("AgreePolicyPopup"));
    EXPECT_TRUE(Shown("ConsentPanel"));  // underneath, for after the agreement
    EXPECT_FALSE(MainMenu::ExitIsOk);
    EXPECT_FALSE(MainObjectShown());
    EXPECT_FALSE(Shown("ShopPanel"));
    EXPECT_FALSE(Shown("LeaderboardPanel"));
    EXPECT_TRUE(Sounded("BGSound"));

    HoldBack(true);
    Advance(1.9);
    EXPECT_FALSE(Shown("ExitPopBg"));
    EXPECT_FALSE(LogHas("Exit Button Pressed"));
    EXPECT_FALSE(Sounded("FireWorks"));
    Advance(0.2);
    EXPECT_TRUE(Sounded("FireWorks"));
    EXPECT_EQ(Initializations(), 0);
}

TEST_F(MainMenuScene, EveryStartSubmitsTheBestScoreWhateverTheAgreement) {
    StartMenu();
    LeaderBoardController::playServicesLogined = true;
    Prefs().SetInt("Dunks", 17);
    LoadScene("MainMenu");
    Frames(1);
    EXPECT_TRUE(Shown("AgreePolicyPopup"));
    EXPECT_EQ(Count(Games().Calls(), "ReportScore(CgkI7pL2k9YeEAIQAQ, 17)"), 1);
}

TEST_F(MainMenuScene, AnsweredAgreementWithAdsRunningStartsNothingTwiceAndHidesTheBanner) {
    for (int agreed : {1, 5}) {
        SCOPED_TRACE(agreed);
        Relaunch();
        Prefs().SetInt("Agreed", agreed);
        Prefs().SetInt("ConsentSet", 1);
        StartMenu();
        EXPECT_FALSE(Shown("AgreePolicyPopup"));
        EXPECT_FALSE(Shown("ConsentPanel"));
        EXPECT_TRUE(MainMenu::ExitIsOk);
        EXPECT_TRUE(MainObjectShown());
        Advance(1);
        ASSERT_TRUE(MobAdsNetwork::instance->initialized);

        // The loading screen shows the banner; the menu hides it half a second after it starts.
        LoadScene("LoadingScene");
        Advance(1);
        ASSERT_TRUE(Ads().BannerVisible());
        LoadScene("MainMenu");
        Advance(0.4);
        EXPECT_TRUE(Ads().BannerVisible());
        Advance(0.2);
        EXPECT_FALSE(Ads().BannerVisible());
        EXPECT_EQ(Initializations(), 1);
    }
}

TEST_F(MainMenuScene, BothAnswersCloseTheAgreementButOnlyYesGivesConsent) {
    struct Case {
        const char* button;
        std::optional<int> consent;
        int initializations;
    };
    for (const Case c : {Case{"YesAgreed", 1, 1}, Case{"PrivacyLinkNoBtn", std::nullopt, 0}}) {
        SCOPED_TRACE(c.button);
        FreshInstall();
        StartMenu();
        if (std::string(c.button) == "PrivacyLinkNoBtn") {
            // The second answer says what it does: the question is not asked again.
            EXPECT_NE(TextOf(Get(c.button).Child(0)).find("again"), std::string::npos);
        }
        Press(c.button);
        Frames(1);
        EXPECT_EQ(Prefs().GetInt("Agreed"), 1);
        EXPECT_EQ(Prefs().Has("ConsentSet"), c.consent.has_value());
        if (c.consent) {
            EXPECT_EQ(Prefs().GetInt("ConsentSet"), *c.consent);
        }
        EXPECT_EQ(Initializations(), c.initializations);
        EXPECT_FALSE(Shown("AgreePolicyPopup"));
        EXPECT_TRUE(MainMenu::ExitIsOk);
        EXPECT_TRUE(MainObjectShown());
        EXPECT_FALSE(Sounded("buttonClick"));

        // Answered for good: the next start asks no more and starts the ads.
        Relaunch();
        StartMenu();
        EXPECT_FALSE(Shown("AgreePolicyPopup"));
        EXPECT_EQ(Initializations(), 1);
    }
}

TEST_F(MainMenuScene, LinksGoToThePlatformAndThePolicyOnlyWithANetwork) {
    struct Case {
        const char* button;
        bool offline;
        const char* url;  // null: nothing opened, no click, the flag as it was
        bool exitIsOk;
    };
    for (const Case c : {
             Case{"RateBtn", true, "market://details?id=com.paddledunk.game", true},
             Case{"VisitSite", true, "https://paddledunk.example.com/", true},
             Case{"VisitSite", false, "https://paddledunk.example.com/", true},
             Case{"PrivacyLinkAgreeBtn", true, nullptr, true},
             Case{"PrivacyLinkAgreeBtn", false, "https://paddledunk.example.com/privacy", false},
         }) {
        SCOPED_TRACE(std::string(c.button) + (c.offline ? " offline" : " online"));
        Relaunch();
        GoOffline(c.offline);
        StartMenu();
        MainMenu::ExitIsOk = true;
        GetEngine().Audio().ClearEvents();
        Press(c.button);
        const auto& opened = GetEngine().GetDevice().OpenedUrls();
        if (c.url) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.url);
        } else {
            EXPECT_TRUE(opened.empty());
        }
        EXPECT_EQ(Sounded("buttonClick"), c.url != nullptr);
        EXPECT_EQ(MainMenu::ExitIsOk, c.exitIsOk);
        GoOffline(false);
    }
}

TEST_F(MainMenuScene, PanelsExcludeEachOtherAndLeaveTheBackKeyAlone) {
    Prefs().SetInt("Agreed", 1);
    StartMenu();
    Press("LeaderboardBtn");
    EXPECT_TRUE(Shown("LeaderboardPanel"));
    EXPECT_FALSE(Shown("ShopPanel"));
    Press("ShopBtn");
    EXPECT_TRUE(Shown("ShopPanel"));
    EXPECT_FALSE(Shown("LeaderboardPanel"));
    EXPECT_FALSE(MainObjectShown());
    Press("PanalClose");
    EXPECT_FALSE(Shown("ShopPanel"));
    EXPECT_TRUE(MainObjectShown());
    Press("LeaderboardBtn");
    Press("LeaderboardPanalClose");
    EXPECT_FALSE(Shown("LeaderboardPanel"));
    EXPECT_TRUE(MainMenu::ExitIsOk);

    Press("PrivacyBtn");
    EXPECT_TRUE(Shown("PrivacyBox"));
    EXPECT_FALSE(MainMenu::ExitIsOk);
    EXPECT_FALSE(MainObjectShown());
    Press("OKBtn");
    EXPECT_FALSE(Shown("PrivacyBox"));
    EXPECT_TRUE(MainMenu::ExitIsOk);
    EXPECT_TRUE(MainObjectShown());
}

TEST_F(MainMenuScene, OpeningTheShopShowsTheStarsAndMarksOwnedBalls) {
    Prefs().SetInt("Agreed", 1);
    StartMenu();
    Press("ShopBtn");
    EXPECT_EQ(Get("MainStarBox").Child(0)->GetComponent<Text>()->GetText(), "0");
    Press("PanalClose");

    Prefs().SetInt("Stars", 37);
    Prefs().SetInt("BallBg1", 1);  // no price tag to take away
    Prefs().SetInt("BallBg3", 1);
    Prefs().SetInt("BallBg4", 2);  // only 1 counts as owned
    Press("ShopBtn");
    Frames(1);  // the price tag leaves at the end of the frame
    EXPECT_EQ(Get("MainStarBox").Child(0)->GetComponent<Text>()->GetText(), "37");
    EXPECT_EQ(Get("BallBg1").ChildCount(), 1u);
    EXPECT_TRUE(IsWhite(Get("BallBg1").Child(0)));
    EXPECT_EQ(Get("BallBg3").ChildCount(), 1u);
    EXPECT_TRUE(IsWhite(Get("BallBg3").Child(0)));
    EXPECT_EQ(Get("BallBg4").ChildCount(), 2u);
    EXPECT_FALSE(IsWhite(Get("BallBg4").Child(0)));
}

TEST_F(MainMenuScene, PlayStopsTheFireworksAndTheLoadingScreenLeadsToTheMatch) {
    Prefs().SetInt("Agreed", 1);
    StartMenu();
    Advance(2.1);
    ASSERT_TRUE(Sounded("FireWorks"));
    GetEngine().Audio().ClearEvents();
    Press("PlayBtn");
    const auto& events = GetEngine().Audio().Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, SoundEvent::Kind::Stop);
    EXPECT_EQ(events[0].clip, "FireWorks");
    EXPECT_EQ(events[1].clip, "buttonClick");
    EXPECT_FALSE(MainObjectShown());
    EXPECT_EQ(LoadingScene::SceneName, "GamePlay");

    Frames(1);
    ASSERT_EQ(GetScene().Name(), "LoadingScene");
    Advance(2.0);
    EXPECT_NEAR(Fill("fillbar_velko"), 0.5f, 0.01f);
    // The first loading screen's interstitial covers it: the bar waits until it is closed.
    Advance(0.1);
    ASSERT_TRUE(Ads().FullScreenAdShown());
    Advance(3);
    EXPECT_NEAR(Fill("fillbar_velko"), 0.5f, 0.01f);
    Ads().CloseFullScreenAd();
    Advance(1.9);
    EXPECT_EQ(GetScene().Name(), "LoadingScene");
    Advance(0.15);
    EXPECT_EQ(GetScene().Name(), "GamePlay");
    EXPECT_TRUE(LogHas("GamePlay"));  // the loading screen names what it loads
}

// A save from a newer version is kept as it is and nothing is saved: the player is told, above
// the agreement the missing values bring back, once a session, and a tap on OK closes it.
// The leaderboard's invitation falls due 3 s after the start. Over an open panel or popup it
// would take the touch meant for that; it waits, and comes once the screen is clear again.
TEST_F(MainMenuScene, TheInvitationWaitsForAnOpenPanelAndComesWhenItCloses) {
    struct Cover {
        const char* open;  // null: the back key
        const char* shown;
        const char* close;
        double after;  // the settings stop the game's clock, and the invitation's with it
    };
    for (const Cover c : {Cover{"ShopBtn", "ShopPanel", "PanalClose", 0.2},
                          Cover{"SettingsBtn", "MaskingImage", "SettingsBtn", 1.2},
                          Cover{nullptr, "ExitPopBg", "NoButton", 0.2},
                          Cover{"LeaderboardBtn", "LeaderboardPanel", "LeaderboardPanalClose", 0.2},
                          Cover{"PrivacyBtn", "PrivacyBox", "OKBtn", 0.2}}) {
        SCOPED_TRACE(c.shown);
        FreshInstall();
        Prefs().SetInt("Agreed", 1);
        Prefs().SetInt("ConsentSet", 1);
        StartMenu();
        // Offline the same moment brings the no-internet popup instead.
        auto invited = [&] {
            return Shown("AskToJoinLeaderBoardPanel") || Shown("InternetNotReachablePopup");
        };
        auto tap = [&](const char* name) {
            const Vec2 at = Get(name).GetComponent<RectTransform>()->ScreenRect().Center();
            Tap(at.x, at.y);
        };
        Advance(2);
        if (c.open) {
            tap(c.open);
        } else {
            HoldBack(true);
            Frames(2);
            HoldBack(false);
        }
        Advance(0.2);
        ASSERT_TRUE(Shown(c.shown));
        Advance(3);
        EXPECT_FALSE(invited()) << "over the open panel";

        // The finger reaches the panel's own close button, and the invitation follows.
        tap(c.close);
        Advance(c.after);
        EXPECT_FALSE(Shown(c.shown));
        EXPECT_TRUE(invited()) << "once the panel has closed";
    }
    // Nothing covering it: it comes on time, as ever.
    FreshInstall();
    Prefs().SetInt("Agreed", 1);
    Prefs().SetInt("ConsentSet", 1);
    StartMenu();
    Advance(3.1);
    EXPECT_TRUE(Shown("AskToJoinLeaderBoardPanel") || Shown("InternetNotReachablePopup"));
}

// The back key opens the exit popup beneath the invitation: the invitation steps back so the
// popup is seen and answered, and comes again after it; after a sign-in tried, it does not.
TEST_F(MainMenuScene, TheInvitationStepsBackForWhatOpensOverItAndReturnsUnlessAnswered) {
    PD_NEEDS_NETWORK();
    Prefs().SetInt("Agreed", 1);
    Prefs().SetInt("ConsentSet", 1);
    StartMenu();
    Advance(3.1);
    ASSERT_TRUE(Shown("AskToJoinLeaderBoardPanel"));
    HoldBack(true);
    Frames(2);
    HoldBack(false);
    Frames(1);
    EXPECT_TRUE(Shown("ExitPopBg"));
    EXPECT_FALSE(Shown("AskToJoinLeaderBoardPanel"));
    const Vec2 no = Get("NoButton").GetComponent<RectTransform>()->ScreenRect().Center();
    Tap(no.x, no.y);
    Frames(2);
    EXPECT_FALSE(Shown("ExitPopBg"));
    EXPECT_TRUE(Shown("AskToJoinLeaderBoardPanel"));

    // Its own answer brings the account chooser over it; a cancelled sign-in has answered it.
    Press("Join");
    Advance(0.1);
    ASSERT_TRUE(Games().ChooserShown());
    Press("Cancel");
    Advance(1);
    EXPECT_FALSE(Games().ChooserShown());
    EXPECT_TRUE(Shown("LoginFailedMessage"));
    Advance(3);
    EXPECT_FALSE(Shown("AskToJoinLeaderBoardPanel"));
}

TEST_F(MainMenuScene, ASaveFromANewerVersionIsToldOnceAndClosedByItsButton) {
    const std::string newer = R"({"format": 2, "values": {"Agreed": {"i": 1}}})";
    engine_.reset();
    std::ofstream(dataDir_.Path() / "prefs.json") << newer;
    Relaunch();
    StartMenu();
    EXPECT_TRUE(Shown("NewerSavePopup"));
    EXPECT_TRUE(Shown("AgreePolicyPopup"));
    EXPECT_NE(TextOf(SceneLookup::FindInTree(&Get("NewerSavePopup"), "Body"))
                  .find("saved by a newer\nversion"),
              std::string::npos);

    // The agreement's buttons lie beneath it: the finger reaches only its own.
    const Vec2 yes = Get("YesAgreed").GetComponent<RectTransform>()->ScreenRect().Center();
    Tap(yes.x, yes.y);
    Frames(2);
    EXPECT_TRUE(Shown("NewerSavePopup"));
    EXPECT_TRUE(Shown("AgreePolicyPopup"));
    const Vec2 ok = Get("NewerSaveOkBtn").GetComponent<RectTransform>()->ScreenRect().Center();
    Tap(ok.x, ok.y);
    Frames(2);
    EXPECT_FALSE(Shown("NewerSavePopup"));
    EXPECT_TRUE(Shown("AgreePolicyPopup"));
    EXPECT_TRUE(Sounded("buttonClick"));

    LoadScene("MainMenu");
    Frames(1);
    EXPECT_FALSE(Shown("NewerSavePopup")) << "told again on the way back to the menu";
    Prefs().Flush();
    std::ifstream in(dataDir_.Path() / "prefs.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), newer);

    // An ordinary save tells nothing.
    FreshInstall();
    StartMenu();
    EXPECT_FALSE(Shown("NewerSavePopup"));
}

}  // namespace
}  // namespace pd::test

#include <set>

#include "match/BallGenerate.h"
#include "match/FloorBallFree.h"
#include "menus/LoadingScene.h"
#include "menus/MenuScene.h"
#include "platform/app/StateDump.h"
#include "platform/time/Scheduler.h"

namespace pd::test {
namespace {

// The game holds while the player cannot play: under a full-screen ad every scene waits, under
// a popup of ours that waits for a press the match waits.
class Hold : public MenuScene {
protected:
    void SetUp() override {
        MenuScene::SetUp();
        Prefs().SetInt("Agreed", 1);
        Prefs().SetInt("ConsentSet", 1);
    }

    std::vector<std::string> Reasons() { return GetEngine().HoldReasons(); }

    // What the scene itself is: its objects (the persistent services and the overlays left
    // out), the counters, the keys, the clock and what waits on it.
    nlohmann::json SceneState() {
        nlohmann::json dump = StateDump::Capture(GetEngine());
        std::set<std::string> persistent;
        for (SceneObject* root : GetScene().Roots()) {
            if (root->SurvivesSceneLoad()) persistent.insert(root->Name());
        }
        nlohmann::json objects = nlohmann::json::array();
        for (auto& o : dump["objects"]) {
            const std::string path = o["path"];
            if (!persistent.count(path.substr(0, path.find('/')))) objects.push_back(o);
        }
        dump["objects"] = std::move(objects);
        dump.erase("hold");
        dump["waiting"] = {GetEngine().GetScheduler().PendingInvokes(),
                           GetEngine().GetScheduler().RunningRoutines(),
                           GetEngine().GetScheduler().Now()};
        return dump;
    }

    // Into the match through the menu and the first loading screen, whose interstitial (when
    // online) is closed after a while; the invitation is left for the test.
    void ToTheMatch() {
        StartMenu();
        Press("PlayBtn");
        Frames(1);
        ASSERT_EQ(GetScene().Name(), "LoadingScene");
        if (!offline_) {
            for (int i = 0; i < 400 && !Ads().FullScreenAdShown(); ++i) Frames(1);
            ASSERT_TRUE(Ads().FullScreenAdShown());
            Frames(1);
            Ads().CloseFullScreenAd();
        }
        for (int i = 0; i < 400 && GetScene().Name() != "GamePlay"; ++i) Frames(1);
        ASSERT_EQ(GetScene().Name(), "GamePlay");
    }

    // A full-screen ad of the sandbox's own, filled and shown now.
    void ShowInterstitial() {
        auto ad = Ads().CreateInterstitial("hold-test");
        ad->LoadAd(AdRequest{});
        for (int i = 0; i < 60 && !ad->IsLoaded(); ++i) Frames(1);
        ASSERT_TRUE(ad->IsLoaded());
        ad->Show();
        interstitial_ = ad;
    }

    int Launches() { return Get("BallGenerate").GetComponent<BallGenerate>()->CounterForBall; }

    std::shared_ptr<InterstitialAd> interstitial_;
};

TEST_F(Hold, TheInterstitialHoldsTheLoadingBarAndTheSoundUntilItCloses) {
    StartMenu();
    Press("PlayBtn");
    Frames(1);
    for (int i = 0; i < 400 && !Ads().FullScreenAdShown(); ++i) Frames(1);
    ASSERT_TRUE(Ads().FullScreenAdShown()) << "the first loading screen shows an interstitial";
    Frames(1);
    EXPECT_EQ(Reasons(), std::vector<std::string>{"ad"});
    EXPECT_TRUE(GetEngine().Audio().Paused());
    const float fill = Fill("fillbar_velko");
    const double time = GetEngine().Time().time;
    Advance(10);
    EXPECT_EQ(GetScene().Name(), "LoadingScene");
    EXPECT_EQ(Fill("fillbar_velko"), fill);
    EXPECT_EQ(GetEngine().Time().time, time);

    Ads().CloseFullScreenAd();
    Frames(2);
    EXPECT_TRUE(Reasons().empty());
    EXPECT_FALSE(GetEngine().Audio().Paused());
    Advance(2.1);
    EXPECT_EQ(GetScene().Name(), "GamePlay");
}

// As on a phone, the back key closes a full-screen ad; the menu below does not take that same
// press for its exit question, held and repeating as it may be.
TEST_F(Hold, TheBackKeyClosesTheAdAndOnlyTheAd) {
    StartMenu();
    Advance(1);
    ShowInterstitial();
    Frames(1);
    ASSERT_TRUE(Ads().FullScreenAdShown());
    HoldBack(true);
    Frames(1);
    HoldBack(true);  // the key repeating
    Advance(0.5);
    EXPECT_FALSE(Ads().FullScreenAdShown());
    EXPECT_TRUE(Reasons().empty());
    EXPECT_FALSE(Shown("ExitPopBg"));
    HoldBack(false);
    Frames(1);
    HoldBack(true);
    Frames(2);
    EXPECT_TRUE(Shown("ExitPopBg")) << "the next press is the menu's again";
}

TEST_F(Hold, AnAdOverTheMatchLeavesItExactlyAsItWas) {
    ToTheMatch();
    // The invitation comes once the ad has gone; answered, the match plays for a while.
    for (int i = 0; i < 400 && !Shown("NotNow"); ++i) Frames(1);
    ASSERT_TRUE(Shown("NotNow"));
    Press("NotNow");
    Advance(6);
    ASSERT_GT(Launches(), 0) << "balls are flying";

    ShowInterstitial();
    const nlohmann::json before = SceneState();
    const int launches = Launches();
    const int lives = FloorBallFree::Counter;
    Advance(10);
    EXPECT_EQ(Launches(), launches);
    EXPECT_EQ(FloorBallFree::Counter, lives);
    EXPECT_TRUE(GetEngine().Audio().Paused());
    Ads().CloseFullScreenAd();
    Frames(1);  // the frame in which the ad's screen goes
    EXPECT_EQ(SceneState(), before);
    Frames(1);
    EXPECT_NE(SceneState()["time"], before["time"]) << "the match runs on";
}

TEST_F(Hold, TheInvitationHoldsTheMatchButNotTheMenu) {
    StartMenu();
    Advance(3.1);
    ASSERT_TRUE(Shown("NotNow"));
    EXPECT_TRUE(GetEngine().HoldReasons().empty()) << "the menu runs on under it";
    const double menuTime = GetEngine().Time().time;
    Advance(1);
    EXPECT_GT(GetEngine().Time().time, menuTime);

    Press("PlayBtn");
    Frames(1);
    for (int i = 0; i < 600 && GetScene().Name() != "GamePlay"; ++i) {
        Frames(1);
        if (Ads().FullScreenAdShown()) Ads().CloseFullScreenAd();
    }
    ASSERT_EQ(GetScene().Name(), "GamePlay");
    for (int i = 0; i < 120 && !Shown("NotNow"); ++i) Frames(1);
    ASSERT_TRUE(Shown("NotNow"));
    Frames(1);
    EXPECT_EQ(Reasons(), std::vector<std::string>{"invitation"});
    const nlohmann::json before = SceneState();
    Advance(8);
    EXPECT_EQ(SceneState(), before) << "no ball is launched, no life lost behind it";
    EXPECT_FALSE(GetEngine().Audio().Paused()) << "the music plays on under our own popup";
    Press("NotNow");
    Frames(2);
    EXPECT_TRUE(Reasons().empty());
    Advance(3);
    EXPECT_GT(Launches(), 0);
}

TEST_F(Hold, TheOfflineNoticeHoldsTheMatchUntilItIsClosed) {
    GoOffline();
    ToTheMatch();
    for (int i = 0; i < 400 && !Shown("InternetNotReachablePopup"); ++i) Frames(1);
    ASSERT_TRUE(Shown("InternetNotReachablePopup"));
    Frames(1);
    EXPECT_EQ(Reasons(), std::vector<std::string>{"offline-notice"});
    const nlohmann::json before = SceneState();
    Advance(60);
    EXPECT_EQ(SceneState(), before) << "a whole round would have gone by";
    Press("Ok");
    Frames(2);
    EXPECT_TRUE(Reasons().empty());
    Advance(3);
    EXPECT_GT(Launches(), 0);
}

// The time scale is the rules' own: the settings panel sets 0 and 1 under a hold as without.
TEST_F(Hold, TheSettingsPanelAndAHoldComposeWithoutTouchingEachOther) {
    ToTheMatch();
    for (int i = 0; i < 400 && !Shown("NotNow"); ++i) Frames(1);
    Press("NotNow");
    Advance(1);
    Press("SettingsBtn");
    Advance(1);
    ASSERT_EQ(GetEngine().Time().timeScale, 0.f) << "the open panel stops the match";

    ShowInterstitial();
    Frames(2);
    EXPECT_EQ(Reasons(), std::vector<std::string>{"ad"});
    EXPECT_EQ(GetEngine().Time().timeScale, 0.f);
    Ads().CloseFullScreenAd();
    Frames(2);
    EXPECT_TRUE(Reasons().empty());
    EXPECT_EQ(GetEngine().Time().timeScale, 0.f) << "the panel is still open";
    const double time = GetEngine().Time().time;
    Advance(1);
    EXPECT_EQ(GetEngine().Time().time, time);

    Press("SettingsBtn");
    Advance(1);
    EXPECT_EQ(GetEngine().Time().timeScale, 1.f);
    EXPECT_GT(GetEngine().Time().time, time);
}

// Play pressed in the very frame the menu's fireworks wait ends: the wait belonged to the menu
// being left, so it does not resume, and no firework sounds over the loading screen.
TEST_F(Hold, TheMenusWaitsDoNotOutliveAPlayPress) {
    // When the fireworks sound on an untouched menu.
    StartMenu();
    Advance(2.5);
    double sounded = -1;
    for (const SoundEvent& e : GetEngine().Audio().Events()) {
        if (e.clip == "FireWorks" && e.kind == SoundEvent::Kind::Play) sounded = e.time;
    }
    ASSERT_GT(sounded, 0);

    Relaunch();
    StartMenu();
    while (GetEngine().Time().time + 1.0 / 60 < sounded - 1e-6) Frames(1);
    GetEngine().Audio().ClearEvents();
    Press("PlayBtn");  // handled before the frame in which the wait ends
    Advance(1);
    EXPECT_EQ(GetScene().Name(), "LoadingScene");
    for (const SoundEvent& e : GetEngine().Audio().Events()) {
        EXPECT_FALSE(e.clip == "FireWorks" && e.kind == SoundEvent::Kind::Play)
            << "a firework sounds past the menu at " << e.time;
    }
}

}  // namespace
}  // namespace pd::test

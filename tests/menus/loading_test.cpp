/*
 * Checks the loading screen between menu and match: which visual it shows, when it asks for an
 * interstitial and where it goes when the target scene cannot be loaded. PlayOnce makes one round
 * trip from the menu and back, and returns what it saw. The interstitial alternates with the
 * visits of a process, so the order of the PlayOnce calls matters and Relaunch starts the count
 * anew.
 */
#include "menus/GameManager.h"
#include "menus/LoadingScene.h"
#include "menus/MenuScene.h"

namespace pd::test {
namespace {

class LoadingScreen : public MenuScene {
protected:
    // A player who answered everything long ago, the ads up and their first loads answered.
    void StartWithAds() {
        Prefs().SetInt("Agreed", 1);
        Prefs().SetInt("ConsentSet", 1);
        StartMenu();
        Advance(1);
        ASSERT_TRUE(MobAdsNetwork::instance->initialized);
    }
    int InterstitialShows() {
        int shows = 0;
        for (const auto& id : MobAdsNetwork::instance->InterstitialIds) {
            // Adds up the show requests over the ad ids since the call list began, so callers
            // compare a count before with one after.
            shows += Count(Ads().Calls(), "Show(" + id + ")");
        }
        return shows;
    }
    // Menu, loading screen, match and back; whether the visit asked for an interstitial, and
    // which visual it showed.
    struct Visit {
        bool interstitial;
        bool adVisual;
        bool plainVisual;
    };
    Visit PlayOnce() {
        Visit v{};
        Press("PlayBtn");
        Frames(1);
        EXPECT_EQ(GetScene().Name(), "LoadingScene");
        Frames(1);
        v.adVisual = Shown("loadingAd");
        v.plainVisual = Shown("loading");
        const int before = InterstitialShows();
        // The interstitial is asked for within these two seconds. Together with the 2.1 s below
        // that makes 4.15 s, just past the roughly four seconds the screen stays.
        Advance(2.05);
        v.interstitial = InterstitialShows() > before;
        // Called on visits without an ad too, so both kinds of visit take the same path.
        Ads().CloseFullScreenAd();
        Advance(2.1);
        EXPECT_EQ(GetScene().Name(), "GamePlay");
        Press("HomeButton");
        Frames(1);
        EXPECT_EQ(GetScene().Name(), "MainMenu");
        Advance(1);  // the next interstitial loads
        return v;
    }
};

TEST_F(LoadingScreen, EveryOtherVisitOfAProcessAsksForAnInterstitialStartingWithTheFirst) {
    StartWithAds();
    const Visit first = PlayOnce();
    EXPECT_TRUE(first.interstitial);
    EXPECT_TRUE(first.adVisual);
    EXPECT_FALSE(first.plainVisual);
    const Visit second = PlayOnce();
    EXPECT_FALSE(second.interstitial);
    EXPECT_FALSE(second.adVisual);
    EXPECT_TRUE(second.plainVisual);
    EXPECT_TRUE(PlayOnce().interstitial);
    // Three visits leave 4 here, so the counter is not simply the number of visits.
    EXPECT_EQ(GameManager::Instance().addcount, 4);

    Relaunch();  // a new process counts from the start again
    StartWithAds();
    EXPECT_TRUE(PlayOnce().interstitial);
}

TEST_F(LoadingScreen, WithoutNetworkThePlainVisualStaysAndTheInterstitialIsStillAskedFor) {
    StartWithAds();
    // Goes offline only after the first ads have loaded. The visual follows the network, while the
    // request follows the visit count alone.
    GoOffline();
    const Visit v = PlayOnce();
    EXPECT_TRUE(v.plainVisual);
    EXPECT_FALSE(v.adVisual);
    EXPECT_TRUE(v.interstitial);  // one loaded while online is still shown
}

TEST_F(LoadingScreen, ANameThatCannotBeLoadedFallsBackToTheMenu) {
    StartMenu();
    // An empty name, the loading screen itself, an unknown scene and a path must all end on the
    // menu; the valid name at the end shows that the same steps do reach a match.
    for (const char* name : {"", "LoadingScene", "NoSuchScene", "../GamePlay", "GamePlay"}) {
        SCOPED_TRACE(name);
        LoadScene("MainMenu");
        // Cleared on each pass, so the fallback message of an earlier name cannot count for this
        // one.
        GetLog().Clear();
        // Set before the scene loads, because the loading screen takes its target from this
        // static.
        LoadingScene::SceneName = name;
        LoadScene("LoadingScene");
        Advance(4.1);
        const bool good = std::string(name) == "GamePlay";
        EXPECT_EQ(GetScene().Name(), good ? "GamePlay" : "MainMenu");
        EXPECT_TRUE(LogHas(name));
        EXPECT_EQ(LogContains("back to the menu"), !good);
    }
}

}  // namespace
}  // namespace pd::test

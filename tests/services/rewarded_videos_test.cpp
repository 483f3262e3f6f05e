/*
 * Checks that the rewarded-video buttons of different scenes share one ad: opening the first scene
 * starts a single load, the second scene's button shows it, and neither a press nor a scene change
 * starts another. A second test checks the line logged for each scene when a reward arrives. Both
 * build one-button scenes from JSON and read the outcome from the ad sandbox's records and the
 * log.
 */
#include "services/MobAdsNetwork.h"
#include "services/RewardedVideos.h"
#include "services/ServicesFixture.h"

namespace pd {
namespace {

constexpr const char* kMenu = R"({"scene": "MainMenu", "objects": [
    {"name": "VideoButton", "components": {"RewardedVideos": {"activeScene": "MainMenu"}}}]})";
constexpr const char* kLevel = R"({"scene": "Level", "objects": [
    {"name": "VideoButton", "components": {"RewardedVideos": {"activeScene": "Level"}}}]})";

class SimpleRewardedVideo : public test::ServicesFixture {
protected:
    RewardedVideos& Button() { return *Get("VideoButton").GetComponent<RewardedVideos>(); }
    int RewardedLoads() {
        int n = 0;
        for (const auto& l : Ads().Loads()) n += l.kind == "rewarded";
        return n;
    }
};

TEST_F(SimpleRewardedVideo, OneVideoPerRunSharedByEveryComponent) {
    Prefs().SetInt("ConsentSet", 0);
    LoadSceneJson(kMenu);
    Frames(1);
    ASSERT_EQ(RewardedLoads(), 1);
    const auto& load = Ads().Loads().back();
    EXPECT_EQ(load.adUnitId, "ca-app-pub-3940256099942544/5224354917");  // settings.json
    EXPECT_EQ(RewardedVideos::adUnitId, load.adUnitId);
    // This path asks for no "npa", whatever the consent.
    EXPECT_EQ(load.request.keywords, std::vector<std::string>{"game"});
    EXPECT_TRUE(load.request.extras.empty());

    Button().ShowRewardedAd();  // still loading
    EXPECT_EQ(LogCount("Rewarded ad is not ready yet"), 1);
    EXPECT_EQ(RewardedLoads(), 1);

    LoadSceneJson(kLevel);
    Frames(1);
    // By the end of this wait the load begun in the first scene is done, so the press below shows
    // a video instead of logging.
    Advance(kDelay);
    EXPECT_EQ(RewardedLoads(), 1);
    Button().ShowRewardedAd();  // the second scene's button shows the first one's video
    EXPECT_TRUE(Ads().FullScreenAdShown());
    Ads().CloseFullScreenAd();
    Advance(1);
    Button().ShowRewardedAd();
    // A shown video is used up and closing it loads no other: the log count goes from 1 to 2 while
    // the loads stay at 1.
    EXPECT_EQ(LogCount("Rewarded ad is not ready yet"), 2);
    EXPECT_EQ(RewardedLoads(), 1);
}

TEST_F(SimpleRewardedVideo, TheRewardLogNamesTheScene) {
    LoadSceneJson(kMenu);
    const std::pair<ActiveScene, const char*> cases[] = {{ActiveScene::MainMenu, "onSuccess: MM"},
                                                         {ActiveScene::Selection, "onSuccess: SS"},
                                                         {ActiveScene::Level, "onSuccess: LS"},
                                                         {ActiveScene::Gameplay, "onSuccess: GP"}};
    for (const auto& [scene, line] : cases) {
        Button().activeScene = scene;
        // Calling the handler directly needs no ad; the scene is read at each call, so one
        // component serves all the cases.
        Button().OnSuccess(AdReward{});
        EXPECT_TRUE(LogHas(line));
    }
}

}  // namespace
}  // namespace pd

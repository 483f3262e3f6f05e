/*
 * Drives the sandbox ads through the running engine: a test creates an ad, subscribes to its
 * events, loads it and then advances frames until the answer lands. Nothing arrives inside the
 * load call itself, so checks on a loaded ad come after the delay has been waited out. Full-screen
 * ads and the banner are examined as scene objects found by name and closed through their own
 * buttons. The remaining tests cover failed loads, bounded records, and ads dropped or destroyed
 * before their answer.
 */
#include <thread>

#include "services/ServicesFixture.h"

namespace pd {
namespace {

class SandboxAds : public test::ServicesFixture {
protected:
    // A personalised request leaves the npa extra out altogether instead of setting it to 0. The
    // ad's label later shows which of the two was sent.
    AdRequest Request(bool npa) {
        AdRequestBuilder b;
        b.AddKeyword("game");
        if (npa) b.AddExtra("npa", "1");
        return b.Build();
    }
    // Game time from now until the ad answers its load.
    double LoadTime(const std::shared_ptr<InterstitialAd>& ad) {
        // The handler writes to this local by reference, so it has to be unsubscribed before the
        // function returns; the caller may still hold the ad. The wait gives up after 5 s of game
        // time, and the result is then beyond the 2 s the delay test accepts.
        bool answered = false;
        ad->OnAdLoaded.Subscribe(this, [&] { answered = true; });
        ad->LoadAd(Request(true));
        const double start = GetEngine().Time().unscaledTime;
        while (!answered && GetEngine().Time().unscaledTime - start < 5) Frames(1);
        ad->OnAdLoaded.Unsubscribe(this);
        return GetEngine().Time().unscaledTime - start;
    }
};

TEST_F(SandboxAds, CallbacksFromTheWorkerRunOnTheMainLoop) {
    std::thread::id answeredOn;
    Ads().SetFixedDelay(0.0);
    Ads().Initialize([&] { answeredOn = std::this_thread::get_id(); });
    // A default-constructed id stands for no thread, so this equality means the callback has not
    // run yet.
    EXPECT_EQ(answeredOn, std::thread::id());  // not inside the call, even without delay
    Frames(1);
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    EXPECT_NE(GetEngine().Ads().Queue().WorkerThread(), answeredOn);
}

TEST_F(SandboxAds, LoadDelaysAreRealisticAndRepeatableFromTheSeed) {
    // An empty value lifts the fixed delay, so the loads below take varying times.
    Ads().SetFixedDelay(std::nullopt);
    const double first = LoadTime(Ads().CreateInterstitial("unit/a"));
    const double second = LoadTime(Ads().CreateInterstitial("unit/b"));
    EXPECT_GE(first, 0.3);
    // The answer is noticed only once a frame has run, so a delay of 2.0 s may be measured up to
    // one 1/60 s frame longer.
    EXPECT_LE(first, 2.0 + 1.0 / 60);
    EXPECT_NE(first, second);
    // A relaunch starts the sequence of delays again, so the first load must take exactly as long
    // as it did before, compared without tolerance.
    Relaunch();
    Ads().SetFixedDelay(std::nullopt);
    EXPECT_EQ(LoadTime(Ads().CreateInterstitial("unit/a")), first);
}

TEST_F(SandboxAds, TheInterstitialShowsItsRequestAndClosesByItsButton) {
    auto ad = Ads().CreateInterstitial("unit/i");
    int opened = 0, closed = 0, left = 0;
    ad->OnAdOpening.Subscribe(this, [&] { ++opened; });
    ad->OnAdClosed.Subscribe(this, [&] { ++closed; });
    ad->OnAdLeavingApplication.Subscribe(this, [&] { ++left; });
    ad->LoadAd(Request(true));
    // The extra 0.05 s is about three frames at 60 per second, room for an answer due at kDelay to
    // be handed over.
    Advance(kDelay + 0.05);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    // Showing uses the ad up at once, while it is still on screen.
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_EQ(TextOf(Find("Label")), "Test Ad - interstitial - non-personalised");
    // Following the link reports leaving the application but does not close the ad, so Close is
    // still there to press.
    Press("LearnMore");
    Frames(1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(left, 1);
    Press("Close");
    EXPECT_EQ(closed, 0);  // the event follows on the next frame
    Frames(2);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Ads().FullScreenAdShown());
    EXPECT_EQ(Find("SandboxInterstitial"), nullptr);
}

TEST_F(SandboxAds, TheVideoCountsDownAndOnlyAFullViewEarnsTheReward) {
    Ads().SetRewardedSeconds(3);
    for (bool watchToTheEnd : {true, false}) {
        SCOPED_TRACE(watchToTheEnd ? "watched" : "closed early");
        auto ad = Ads().CreateRewardedAd("unit/r");
        int earned = 0;
        ad->OnUserEarnedReward.Subscribe(this, [&](const AdReward&) { ++earned; });
        ad->LoadAd(Request(false));
        Advance(kDelay + 0.05);
        ad->Show();
        EXPECT_EQ(TextOf(Find("Countdown")), "Reward in 3 s");
        EXPECT_EQ(TextOf(Find("Label")), "Test Ad - rewarded - personalised");
        // The countdown rounds up: after 1.5 s of 3, the remaining 1.5 s reads as 2. The further
        // 1.6 s makes 3.1 s in all, just past the end.
        Advance(1.5);
        EXPECT_EQ(TextOf(Find("Countdown")), "Reward in 2 s");
        if (watchToTheEnd) {
            Advance(1.6);
            EXPECT_EQ(TextOf(Find("Countdown")), "Reward earned - you may close the video");
        }
        Press("Close");
        Advance(0.5);
        // Counted after the close and another half second, so a reward that came late, or came for
        // the video closed early, would show up here.
        EXPECT_EQ(earned, watchToTheEnd ? 1 : 0);
        EXPECT_FALSE(ad->IsLoaded());  // a video is shown once
    }
}

TEST_F(SandboxAds, TheBannerStripFollowsShowHideAndDestroy) {
    auto banner = Ads().CreateBanner("unit/b", AdSize::SmartBanner, AdPosition::Top);
    banner->LoadAd(Request(false));
    // The banner needs no Show call the first time: it stays invisible until its load is answered
    // and then appears by itself.
    EXPECT_FALSE(Ads().BannerVisible());
    Advance(kDelay + 0.05);
    EXPECT_TRUE(Shown("SandboxBanner"));
    banner->Hide();
    EXPECT_FALSE(Shown("SandboxBanner"));
    banner->Show();
    EXPECT_TRUE(Ads().BannerVisible());
    banner->Destroy();
    Frames(1);
    EXPECT_EQ(Find("SandboxBanner"), nullptr);
    EXPECT_FALSE(Ads().BannerVisible());
}

TEST_F(SandboxAds, WithoutNetworkEveryLoadFails) {
    // Being offline outweighs the fill option, which would otherwise let the load succeed.
    SetOptions("fill", "ask", /*offline=*/true);
    auto ad = Ads().CreateRewardedAd("unit/r");
    std::string message;
    ad->OnAdFailedToLoad.Subscribe(this, [&](const std::string& m) { message = m; });
    ad->LoadAd(Request(true));
    Advance(kDelay + 0.05);
    EXPECT_EQ(message, "Network error: the device has no internet connection");
    EXPECT_FALSE(ad->IsLoaded());
}

// Retrying without fill for hours must not grow the records without end; the latest stay.
TEST_F(SandboxAds, RecordsOfAnEndlessRetryStayBounded) {
    SetOptions("nofill", "ask", /*offline=*/false);
    auto ad = Ads().CreateInterstitial("unit/i");
    for (int i = 0; i < 5000; ++i) {
        ad->LoadAd(Request(i % 2 == 0));
        Ads().SetGdprConsent(i % 2 == 0);
    }
    // The loop makes 5000 consent calls, far over the limit. The lower bound catches a trim that
    // throws nearly everything away instead of keeping a recent stretch.
    EXPECT_LE(Ads().Calls().size(), 2000u);
    EXPECT_GE(Ads().Calls().size(), 1000u);
    EXPECT_LE(Ads().Loads().size(), 2000u);
    EXPECT_LE(Ads().ConsentCalls().size(), 2000u);
    // The last pass has i = 4999, which is odd, so the newest record must be a consent of false.
    EXPECT_EQ(Ads().Calls().back(), "SetGdprConsent(false)");
    EXPECT_FALSE(Ads().ConsentCalls().back());
    EXPECT_EQ(Ads().Loads().back().adUnitId, "unit/i");
}

TEST_F(SandboxAds, AnAdDroppedByTheGameAnswersNothing) {
    int loaded = 0;
    {
        // The test's only handle goes out of scope at the end of this block with the load still
        // pending. The second ad below is kept but destroyed, the other way for an answer to lose
        // its receiver.
        auto ad = Ads().CreateInterstitial("unit/i");
        ad->OnAdLoaded.Subscribe(this, [&] { ++loaded; });
        ad->LoadAd(Request(true));
    }
    auto destroyed = Ads().CreateInterstitial("unit/j");
    destroyed->OnAdLoaded.Subscribe(this, [&] { ++loaded; });
    destroyed->LoadAd(Request(true));
    destroyed->Destroy();
    Advance(kDelay + 0.05);
    EXPECT_EQ(loaded, 0);
}

// A load is in flight until its answer reaches the main loop, whether its ad is still wanted
// then or not, so a count that only grows shows requests leaking.
TEST_F(SandboxAds, LoadsAreInFlightUntilTheirAnswerLands) {
    auto kept = Ads().CreateInterstitial("unit/i");
    kept->LoadAd(Request(true));
    // The handle is a temporary that is gone at the end of this statement, yet its load must
    // count: one kept, one dropped and one destroyed make the 3 below.
    Ads().CreateRewardedAd("unit/r")->LoadAd(Request(false));
    auto destroyed = Ads().CreateBanner("unit/b", AdSize::SmartBanner, AdPosition::Top);
    destroyed->LoadAd(Request(true));
    destroyed->Destroy();
    EXPECT_EQ(Ads().LoadsInFlight(), 3u);
    Advance(kDelay / 2);
    EXPECT_EQ(Ads().LoadsInFlight(), 3u);
    Advance(kDelay / 2 + 0.05);
    EXPECT_EQ(Ads().LoadsInFlight(), 0u);
    EXPECT_TRUE(kept->IsLoaded());
}

}  // namespace
}  // namespace pd

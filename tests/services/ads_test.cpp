/*
 * Runs the ad service against the sandbox ad client in a headless engine and checks which client
 * calls it makes, what it logs and which callbacks it runs. A test loads a scene with the service
 * in it, usually beside a probe that receives rewarded results, initialises the service, then
 * moves time on in steps of the fixed answer delay so that each answer lands at a known moment.
 * Settings, preferences and fill options have to be in place before the step that reads them. The
 * service and its current ads are reached through static members, so a scene must be loaded before
 * the helpers touch them.
 */
#include <fstream>
#include <optional>

#include "services/AdsCallingScript.h"
#include "services/MobAdsNetwork.h"
#include "services/ServicesFixture.h"

namespace pd {
namespace {

// Three different interstitial ids let a test read the rotation straight from the list of loads.
// The banner and rewarded ids are left out, so the service falls back to its sample ids.
constexpr const char* kAds = R"({"scene": "Ads", "objects": [
    {"name": "Ads", "components": {"MobAdsNetwork": {
        "InterstitialIds": ["unit/i0", "unit/i1", "unit/i2"],
        "PackageName": "com.paddledunk.test"}}},
    {"name": "Shop", "components": {"RewardProbe": {}}}]})";

// Stands for the shop: the receiver of a rewarded request's success and fail actions.
class RewardProbe : public Component {
public:
    // The counts tell how often an action ran; the log lines tell when it ran relative to the
    // service's own lines.
    int successes = 0;
    int failures = 0;
    void Success() {
        ++successes;
        GetLog().Info("probe: success");
    }
    void Fail() {
        ++failures;
        GetLog().Info("probe: fail");
    }
    static void Describe(ComponentSchema<RewardProbe>&) {}
};

// The probe type has to be registered before a scene that names RewardProbe is loaded, so both
// ways of booting the engine register it.
class AdService : public test::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        GetEngine().Registry().Register<RewardProbe>("RewardProbe");
    }
    void Relaunch() {
        ServicesFixture::Relaunch();
        GetEngine().Registry().Register<RewardProbe>("RewardProbe");
    }
    // The scene, its first frame, and the client initialised with every first load answered.
    void StartAndInitialize(const char* scene = kAds) {
        LoadSceneJson(scene);
        Frames(1);
        Service().InitializeAds();
        // One delay answers the initialisation and the second answers the loads it starts: 2 *
        // 0.25 + 0.05 = 0.55 s, the last part being a margin past the deadline.
        Advance(2 * kDelay + 0.05);
        ASSERT_TRUE(Service().initialized);
    }
    // Dereferences the static pointer unchecked: a scene holding a MobAdsNetwork must have been
    // loaded.
    MobAdsNetwork& Service() { return *MobAdsNetwork::instance; }
    RewardProbe& Shop() { return *Get("Shop").GetComponent<RewardProbe>(); }
    void AskForVideo() {
        // Weak actions do not keep the probe alive, which lets a test destroy the shop while a
        // video is still running.
        Service().ShowRewardedAd(WeakAction(Shop(), &RewardProbe::Success),
                                 WeakAction(Shop(), &RewardProbe::Fail));
    }
    // Lists the ids in the order they were requested. Requests that failed or are still unanswered
    // are included.
    std::vector<std::string> LoadsOf(const std::string& kind) {
        std::vector<std::string> ids;
        for (const auto& l : Ads().Loads()) {
            if (l.kind == kind) ids.push_back(l.adUnitId);
        }
        return ids;
    }
    // Callers relaunch afterwards, so that the next boot picks the file up from the same data
    // folder.
    void WriteDataSettings(const std::string& json) {
        std::ofstream(dataDir_.Path() / "settings.json") << json;
    }
    // Finds the first line whose whole text matches. A missing line gives SIZE_MAX, which compares
    // greater than any real index.
    size_t LineIndex(const std::string& text) {
        const auto& lines = GetLog().Lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text == text) return i;
        }
        return SIZE_MAX;
    }
};

TEST_F(AdService, ConsentReachesTheAdapterOnlyWhenStoredAsOne) {
    struct Case {
        std::optional<int> stored;
        bool adapterConsent;
        bool npa;
    };
    // An absent value and a stored 0 both mean no consent. The absent case goes first because a
    // relaunch keeps the data folder, where a value stored by an earlier case could remain.
    for (const Case c :
         {Case{std::nullopt, false, true}, Case{0, false, true}, Case{1, true, false}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        Relaunch();
        if (c.stored) Prefs().SetInt("ConsentSet", *c.stored);
        StartAndInitialize();
        // Comparing with a one-element list also checks that consent was passed on exactly once.
        EXPECT_EQ(Ads().ConsentCalls(), std::vector<bool>{c.adapterConsent});
        ASSERT_EQ(Ads().Loads().size(), 3u);  // interstitial, banner, rewarded
        for (const auto& load : Ads().Loads()) {
            EXPECT_EQ(load.request.keywords, std::vector<std::string>{"game"});
            EXPECT_EQ(load.request.NonPersonalised(), c.npa) << load.kind;
            // The non-personalised mark is the single extra on a request; with consent the request
            // carries none.
            EXPECT_EQ(load.request.extras.size(), c.npa ? 1u : 0u);
        }
    }
}

TEST_F(AdService, InitialisationCallsTheClientInOrder) {
    StartAndInitialize();
    // The whole list is compared, so an extra, missing or swapped call fails the test. Consent has
    // to come before Initialize, and the first load of each kind after it.
    EXPECT_EQ(
        Ads().Calls(),
        (std::vector<std::string>{
            "SetGdprConsent(false)", "Initialize", "CreateInterstitial(unit/i0)", "LoadAd(unit/i0)",
            "CreateBanner(" + std::string(MobAdsNetwork::kSampleBannerId) + ")",
            "LoadAd(" + std::string(MobAdsNetwork::kSampleBannerId) + ")",
            "CreateRewardedAd(" + std::string(MobAdsNetwork::kSampleRewardedId) + ")",
            "LoadAd(" + std::string(MobAdsNetwork::kSampleRewardedId) + ")",
            "SetiOSAppPauseOnBackground(true)",
            "Hide(" + std::string(MobAdsNetwork::kSampleBannerId) + ")"}));
    // Loading the first id leaves the counter at 0.
    EXPECT_EQ(Service().interstitialCounter, 0);
}

TEST_F(AdService, InitialisingAgainChangesNothingButLaterRequestsReadTheConsentAfresh) {
    StartAndInitialize();
    const size_t calls = Ads().Calls().size();
    Prefs().SetInt("ConsentSet", 1);
    // The client is already initialised, so this makes no client call at all and the adapter keeps
    // the earlier answer, false.
    Service().InitializeAds();
    EXPECT_EQ(Ads().Calls().size(), calls);
    EXPECT_EQ(Ads().ConsentCalls(), std::vector<bool>{false});

    Service().ShowInterstitial();
    Frames(1);
    ASSERT_TRUE(Ads().CloseFullScreenAd());
    // Closing the ad requests the next one. 0.05 s is shorter than the answer delay, so that
    // request is the newest load and still unanswered.
    Advance(0.05);
    ASSERT_EQ(LoadsOf("interstitial").size(), 2u);
    EXPECT_FALSE(Ads().Loads().back().request.NonPersonalised());
}

TEST_F(AdService, ASecondInitialisationBeforeCompletionStartsTheClientOnce) {
    LoadSceneJson(kAds);
    Frames(1);
    Service().InitializeAds();
    Prefs().SetInt("ConsentSet", 1);
    Service().InitializeAds();
    // Each call before completion passes the consent on again, so the adapter ends with the newer
    // value, while Initialize below is counted once.
    EXPECT_EQ(Ads().ConsentCalls(), (std::vector<bool>{false, true}));
    Advance(2 * kDelay + 0.05);
    EXPECT_EQ(Count(Ads().Calls(), "Initialize"), 1);
    EXPECT_EQ(Ads().Loads().size(), 3u);
    EXPECT_EQ(Count(Ads().Calls(), "SetiOSAppPauseOnBackground(true)"), 1);
}

TEST_F(AdService, NoClientAnswersInsideTheCallThatAsked) {
    // Even with no delay an answer must wait for a frame. A failed rewarded load asks again at
    // once, so answering inside the call would recurse without end when nothing ever fills.
    Ads().SetFixedDelay(0.0);
    SetOptions("nofill", "ask");
    LoadSceneJson(kAds);
    Frames(1);
    Service().InitializeAds();
    EXPECT_FALSE(Service().initialized);
    Frames(1);
    EXPECT_TRUE(Service().initialized);
    // Each failed load asks again, and each new answer waits for a later frame.
    const size_t loads = LoadsOf("rewarded").size();
    Frames(3);
    EXPECT_EQ(LoadsOf("rewarded").size(), loads + 3);
}

TEST_F(AdService, TheBannerEndsAsLastAskedWhenItFinishesLoadingLater) {
    struct Case {
        const char* name;
        bool hideWhileLoading;
        bool visible;
    };
    for (const Case c : {Case{"shown", false, true}, Case{"hidden meanwhile", true, false}}) {
        SCOPED_TRACE(c.name);
        Relaunch();
        LoadSceneJson(kAds);
        Frames(1);
        Service().showBanner();  // before initialisation: only the wish is kept
        EXPECT_EQ(Service().bannerStatusCustum, BannerStatusCustum::Show);
        Service().InitializeAds();
        // At 0.30 s the initialisation answer (0.25 s) has arrived and the banner's (about 0.50 s)
        // has not.
        Advance(kDelay + 0.05);  // initialised, the banner still loading
        ASSERT_TRUE(MobAdsNetwork::bannerView);
        if (c.hideWhileLoading) Service().HideBanner();
        EXPECT_FALSE(Ads().BannerVisible());
        Advance(kDelay);
        EXPECT_TRUE(LogHas("HandleAdLoaded event received"));
        EXPECT_EQ(Ads().BannerVisible(), c.visible);
        // The client's own flag and the object drawn in the scene have to agree.
        EXPECT_EQ(Shown("SandboxBanner"), c.visible);
    }
}

TEST_F(AdService, InterstitialsRotateThroughTheIdsAndSkipOneThatFails) {
    struct Case {
        const char* failing;
        std::vector<std::string> loads;
    };
    // With no failure the first load and three closes give i0, i1, i2, i0. With i1 failing, each
    // request for it is followed at once by i2: i0, then i1 and i2, then i0, then i1 and i2, which
    // is six loads and two failures.
    const Case cases[] = {
        {nullptr, {"unit/i0", "unit/i1", "unit/i2", "unit/i0"}},
        {"unit/i1", {"unit/i0", "unit/i1", "unit/i2", "unit/i0", "unit/i1", "unit/i2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing ? c.failing : "none fails");
        Relaunch();
        // The message holds a real line break; the log is expected to show it as a backslash and
        // an n.
        if (c.failing) Ads().SetNoFill(c.failing, "no ad\nfor you");
        StartAndInitialize();
        for (int shown = 0; shown < 3; ++shown) {
            Service().ShowInterstitial();
            Frames(1);
            ASSERT_TRUE(Ads().CloseFullScreenAd());
            Advance(2 * kDelay + 0.05);  // closed; the next id loads (or fails, and the one after)
        }
        EXPECT_EQ(LoadsOf("interstitial"), c.loads);
        EXPECT_EQ(LogCount("HandleInterstitialOpened event received"), 3);
        EXPECT_EQ(LogCount("HandleInterstitialClosed event received"), 3);
        // The client's message stays on one line.
        EXPECT_EQ(
            LogCount("HandleInterstitialFailedToLoad event received with message: no ad\\nfor you"),
            c.failing ? 2 : 0);
    }
}

TEST_F(AdService, AnInterstitialStillLoadingIsNotShownButALaterCallShowsIt) {
    LoadSceneJson(kAds);
    Frames(1);
    Service().InitializeAds();
    // The first interstitial has been requested by now, but its answer is not due until about 0.50
    // s.
    Advance(kDelay + 0.05);
    Service().ShowInterstitial();
    Frames(1);
    EXPECT_FALSE(Ads().FullScreenAdShown());
    Advance(kDelay);
    EXPECT_FALSE(Ads().FullScreenAdShown());  // nothing was queued
    Service().ShowInterstitial();
    Frames(1);
    EXPECT_TRUE(Ads().FullScreenAdShown());
    EXPECT_TRUE(Shown("SandboxInterstitial"));
}

TEST_F(AdService, AnEmptyInterstitialListLoadsNoneAndSaysWhyOnce) {
    // The scene below sets no ids either, so the empty list from the settings is what the service
    // gets.
    WriteDataSettings(R"({"ads": {"InterstitialIds": []}})");
    Relaunch();
    StartAndInitialize(R"({"scene": "Ads", "objects": [
        {"name": "Ads", "components": {"MobAdsNetwork": {}}}]})");
    EXPECT_TRUE(LoadsOf("interstitial").empty());
    // Having no interstitial does not hold up the other kinds of ad.
    EXPECT_EQ(LoadsOf("banner").size(), 1u);
    EXPECT_EQ(LogCount("ads: no interstitial ad unit ids are set; no interstitial is loaded"), 1);
    Service().ShowInterstitial();
    Frames(1);
    EXPECT_FALSE(Ads().FullScreenAdShown());
}

TEST_F(AdService, TheIdsComeFromSettingsWhenTheSceneLeavesThemOut) {
    // The data folder's file names two of the values. The rewarded id then falls back to the
    // sample and the package name to the game's own settings, so a partial file replaces just the
    // keys it holds.
    WriteDataSettings(R"({"ads": {"BannerID": "data/banner", "InterstitialIds": ["data/i"]}})");
    Relaunch();
    StartAndInitialize(R"({"scene": "Ads", "objects": [
        {"name": "Ads", "components": {"MobAdsNetwork": {}}}]})");
    EXPECT_EQ(LoadsOf("banner"), std::vector<std::string>{"data/banner"});
    EXPECT_EQ(LoadsOf("interstitial"), std::vector<std::string>{"data/i"});
    EXPECT_EQ(LoadsOf("rewarded"), std::vector<std::string>{MobAdsNetwork::kSampleRewardedId});
    EXPECT_EQ(Service().PackageName, "com.paddledunk.game");  // assets/settings.json
}

TEST_F(AdService, ARewardedRequestBeforeInitialisationFailsAtOnceWithoutALogLine) {
    LoadSceneJson(kAds);
    // The fail action runs inside the call itself: no frame passes before the count is checked.
    AskForVideo();
    EXPECT_EQ(Shop().failures, 1);
    EXPECT_FALSE(LogHas("Rewarded ad is not ready yet"));
}

TEST_F(AdService, ARewardedRequestWhileLoadingFailsThenLogsAndTheAdServesTheNext) {
    LoadSceneJson(kAds);
    Frames(1);
    Service().InitializeAds();
    Advance(kDelay + 0.05);
    AskForVideo();
    EXPECT_EQ(Shop().failures, 1);
    // The receiver hears of the failure before the service writes its line, and this order is part
    // of what is checked.
    EXPECT_LT(LineIndex("probe: fail"), LineIndex("Rewarded ad is not ready yet"));
    Advance(kDelay);
    AskForVideo();
    Frames(1);
    EXPECT_TRUE(LogHas("RewardedAdOpening event received"));
    // The refused request neither started a second load nor dropped the one under way; that same
    // video served the later request.
    EXPECT_EQ(LoadsOf("rewarded").size(), 1u);
}

TEST_F(AdService, RewardThenCloseSucceedsOnceAndCloseBeforeTheRewardRunsNothing) {
    Ads().SetRewardedSeconds(1.0);
    StartAndInitialize();
    AskForVideo();
    EXPECT_TRUE(Shown("SandboxRewarded"));
    // The reward is due at 1.0 s, so success is counted while the video is still open and does not
    // depend on closing it.
    Advance(1.1);
    EXPECT_EQ(Shop().successes, 1);
    ASSERT_TRUE(Ads().CloseFullScreenAd());
    Advance(0.05);
    EXPECT_TRUE(LogHas("RewardedAdClosed event received"));
    EXPECT_EQ(LoadsOf("rewarded").size(), 2u);

    // With the 0.05 s above, 0.30 s have passed since the close, enough for the replacement video
    // to load.
    Advance(kDelay);
    AskForVideo();
    Advance(0.5);
    ASSERT_TRUE(Ads().CloseFullScreenAd());  // half-way through the video
    // Runs to 1.5 s after the video began, past the 1.0 s at which its reward would have come.
    // Closing early counts as neither success nor failure, yet a new video is still requested.
    Advance(1.0);
    EXPECT_EQ(Shop().successes, 1);
    EXPECT_EQ(Shop().failures, 0);
    EXPECT_EQ(LoadsOf("rewarded").size(), 3u);
}

TEST_F(AdService, AVideoThatCannotBeShownFailsAndIsReplaced) {
    StartAndInitialize();
    Service().ShowInterstitial();
    Frames(1);
    AskForVideo();  // loaded, but the interstitial covers the screen
    Frames(1);
    EXPECT_EQ(Shop().failures, 1);
    EXPECT_TRUE(LogHas(
        "RewardedAdFailedToShow event received with message: Another full-screen ad is showing"));
    // The failed showing itself triggers the replacement; nothing was closed.
    EXPECT_EQ(LoadsOf("rewarded").size(), 2u);
}

TEST_F(AdService, AnAnswerForAShopThatIsGoneCallsNothing) {
    Ads().SetRewardedSeconds(0.5);
    StartAndInitialize();
    AskForVideo();
    // The service lives on through the scene change, so it still receives the reward and has to
    // notice that the receiver is gone.
    LoadSceneJson(R"({"scene": "Elsewhere", "objects": []})");  // the shop's scene is left
    EXPECT_EQ(Find("Shop"), nullptr);
    Advance(0.6);
    EXPECT_FALSE(LogHas("probe: success"));
    EXPECT_TRUE(
        LogHas("ads: the rewarded video's success action was not run: its receiver is gone"));
}

TEST_F(AdService, AReplacedAdIsUnsubscribedAndItsLateEventsAreDropped) {
    StartAndInitialize();
    // These copies keep the old ads alive after the service replaces its own pointers, so that
    // their subscriber lists can still be inspected.
    std::shared_ptr<InterstitialAd> old = MobAdsNetwork::interstitial;
    std::shared_ptr<RewardedAd> oldVideo = MobAdsNetwork::rewardedAd;
    Service().ShowInterstitial();
    Frames(1);
    Ads().CloseFullScreenAd();
    Advance(0.05);
    ASSERT_NE(MobAdsNetwork::interstitial, old);
    // Counts cannot be negative, so a sum of zero means that each of the five events has no
    // subscriber left.
    EXPECT_EQ(old->OnAdClosed.Subscribers() + old->OnAdLoaded.Subscribers() +
                  old->OnAdFailedToLoad.Subscribers() + old->OnAdOpening.Subscribers() +
                  old->OnAdLeavingApplication.Subscribers(),
              0u);
    const int opened = LogCount("HandleInterstitialOpened event received");
    old->OnAdOpening.Raise();  // nobody listens any more
    EXPECT_EQ(LogCount("HandleInterstitialOpened event received"), opened);

    AskForVideo();
    Frames(1);
    // The video is closed before its reward, and that is enough to have it replaced.
    Ads().CloseFullScreenAd();
    Advance(0.05);
    ASSERT_NE(MobAdsNetwork::rewardedAd, oldVideo);
    EXPECT_EQ(oldVideo->OnUserEarnedReward.Subscribers() + oldVideo->OnAdClosed.Subscribers(), 0u);
}

TEST_F(AdService, WithoutFillEveryLoadFailsWithTheClientsMessage) {
    SetOptions("nofill", "ask");
    // The loads start at 0.25 s and fail at about 0.50 s, inside the 0.55 s this waits.
    StartAndInitialize();
    EXPECT_TRUE(LogContains("HandleFailedToReceiveAd event received with message: No fill"));
    EXPECT_TRUE(LogContains("HandleInterstitialFailedToLoad event received with message: No fill"));
    EXPECT_TRUE(LogContains("RewardedAdFailedToLoad event received with message: No fill"));
    Service().showBanner();
    EXPECT_FALSE(Ads().BannerVisible());
    EXPECT_EQ(LoadsOf("banner").size(), 1u);  // a failed banner is not asked for again
    AskForVideo();
    EXPECT_EQ(Shop().failures, 1);
}

TEST_F(AdService, ALaterServiceDestroysItselfAndTheFirstStays) {
    LoadSceneJson(kAds);
    MobAdsNetwork* first = MobAdsNetwork::instance;
    // This second scene brings another service. The first one outlives its scene, and the newcomer
    // must be gone without a frame in between.
    LoadSceneJson(kAds);
    EXPECT_EQ(MobAdsNetwork::instance, first);
    int services = 0;
    GetScene().ForEach<MobAdsNetwork>([&](MobAdsNetwork&) { ++services; });
    EXPECT_EQ(services, 1);
}

TEST_F(AdService, ThePackageNameIsCheckedOnTheFirstFrameAndOpensTheStorePage) {
    LoadSceneJson(kAds);
    Frames(1);
    EXPECT_TRUE(LogHas("Package Name IS :com.paddledunk.test"));
    Service().RateUs();
    ASSERT_FALSE(GetEngine().GetDevice().OpenedUrls().empty());
    EXPECT_EQ(GetEngine().GetDevice().OpenedUrls().back(),
              "market://details?id=com.paddledunk.test");

    WriteDataSettings(R"({"ads": {"PackageName": ""}})");
    Relaunch();
    // A template supplies the service here instead of a component written out in the scene.
    LoadSceneJson(R"({"scene": "Ads", "objects": [{"template": "AdService"}]})");
    Frames(1);
    ASSERT_FALSE(GetLog().Lines().empty());
    EXPECT_EQ(LogCount("Enter a valid package name in inspector view!"), 1);
    // LogCount matches on text alone, so the level has to be read from the line itself.
    for (const auto& l : GetLog().Lines()) {
        if (l.text == "Enter a valid package name in inspector view!") {
            EXPECT_EQ(l.level, Log::Level::Error);
        }
    }
}

TEST_F(AdService, TheDebugPanelCountsRewardsAndItsResetShowsZeroOnly) {
    Ads().SetRewardedSeconds(0.5);
    LoadSceneJson(R"({"scene": "AdsDebug", "objects": [
        {"name": "Ads", "components": {"MobAdsNetwork": {"InterstitialIds": ["unit/i0"]}}},
        {"template": "AdsDebugPanel"}]})");
    Frames(1);
    Press("Initialize");
    Advance(2 * kDelay + 0.05);
    for (int i = 0; i < 2; ++i) {
        Press("ShowRewardedAd");
        Advance(0.6);
        Ads().CloseFullScreenAd();
        // Gives the replacement video time to load, or the second press would be refused.
        Advance(kDelay + 0.05);
    }
    EXPECT_EQ(TextOf(Find("SuccessCount")), "2");
    // Pressing again once initialised resets the numbers on the panel but not the running totals:
    // the display goes 2, 0, and then 3 after the next reward.
    Press("Initialize");
    EXPECT_EQ(TextOf(Find("SuccessCount")), "0");
    EXPECT_EQ(TextOf(Find("FailCount")), "0");
    Press("ShowRewardedAd");
    Advance(0.6);
    EXPECT_EQ(TextOf(Find("SuccessCount")), "3");
    Ads().CloseFullScreenAd();
    Press("ShowRewardedAd");  // the new video is still loading
    EXPECT_EQ(TextOf(Find("FailCount")), "1");
}

}  // namespace
}  // namespace pd

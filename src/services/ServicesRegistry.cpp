/*
 * Makes the online-service components known to the engine by name and lists their class-wide state
 * as counters. Each counter is a name, a function that reads the value as Json and a function that
 * clears it. The functions work on static members and capture nothing, so they need no living
 * component.
 */
#include "services/ServicesRegistry.h"

#include "platform/ads/SandboxAdOverlay.h"
#include "platform/core/Engine.h"
#include "platform/games/SandboxGamesOverlay.h"
#include "services/AdsCallingScript.h"
#include "services/GPGSIds.h"
#include "services/LeaderBoardController.h"
#include "services/MobAdsNetwork.h"
#include "services/RewardedVideos.h"

namespace pd {

namespace {

// Null Json stands for "no component", so an unset instance can be read without being
// dereferenced.
Json PathOf(const Component* c) {
    return c ? Json(c->Object().Path()) : Json();
}

// One template serves banner, interstitial and rewarded ads, as it needs nothing but AdUnitId().
template <class Ad>
Json AdOf(const std::shared_ptr<Ad>& ad) {
    return ad ? Json{{"adUnitId", ad->AdUnitId()}} : Json();
}

}  // namespace

void RegisterServices(Engine& engine) {
    ComponentRegistry& r = engine.Registry();
    r.Register<LeaderBoardController>("LeaderBoardController");
    r.Register<MobAdsNetwork>("MobAdsNetwork");
    r.Register<AdsCallingScript>("AdsCallingScript");
    r.Register<RewardedVideos>("RewardedVideos");
    // The sandbox clients' screens are templates too; their buttons need these.
    r.Register<SandboxAdOverlay>("SandboxAdOverlay");
    r.Register<SandboxGamesOverlay>("SandboxGamesOverlay");

    // Entries are appended without a check for duplicates, so a second call for the same engine
    // would list each of them twice.
    auto& c = engine.Counters();
    using L = LeaderBoardController;
    using M = MobAdsNetwork;
    using V = RewardedVideos;
    // Clearing only forgets the pointer; the component it named is not destroyed.
    c.push_back({"LeaderBoardController.Instance", [] { return PathOf(L::Instance); },
                 [] { L::Instance = nullptr; }});
    c.push_back({"LeaderBoardController.playServicesLogined",
                 [] { return Json(L::playServicesLogined); },
                 [] { L::playServicesLogined = false; }});
    c.push_back({"GPGSIds.leaderboard_high_score",
                 [] { return Json(GPGSIds::leaderboard_high_score); },
                 [] { GPGSIds::leaderboard_high_score.clear(); }});
    c.push_back({"MobAdsNetwork.instance", [] { return PathOf(M::instance); },
                 [] { M::instance = nullptr; }});
    // Drops the class's own share of the ad; the object lives on while another shared_ptr holds
    // it.
    c.push_back({"MobAdsNetwork.bannerView", [] { return AdOf(M::bannerView); },
                 [] { M::bannerView.reset(); }});
    c.push_back({"MobAdsNetwork.interstitial", [] { return AdOf(M::interstitial); },
                 [] { M::interstitial.reset(); }});
    c.push_back({"MobAdsNetwork.rewardedAd", [] { return AdOf(M::rewardedAd); },
                 [] { M::rewardedAd.reset(); }});
    c.push_back({"RewardedVideos.AdmobRewardedVideoID",
                 [] { return Json(V::AdmobRewardedVideoID); },
                 [] { V::AdmobRewardedVideoID.clear(); }});
    c.push_back({"RewardedVideos.RewardedInterstitialFinal",
                 [] { return Json(V::RewardedInterstitialFinal); },
                 [] { V::RewardedInterstitialFinal.clear(); }});
    c.push_back(
        {"RewardedVideos.adUnitId", [] { return Json(V::adUnitId); }, [] { V::adUnitId.clear(); }});
    c.push_back({"RewardedVideos.rewardedAd", [] { return AdOf(V::rewardedAd); },
                 [] { V::rewardedAd.reset(); }});
    // These last five entries clear the same fields as RewardedVideos::ResetClassFields, so a new
    // field belongs in both places.
    c.push_back({"RewardedVideos.FirstTimeFlag", [] { return Json(V::FirstTimeFlag); },
                 [] { V::FirstTimeFlag = false; }});
}

}  // namespace pd

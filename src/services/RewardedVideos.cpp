/*
 * Loads one rewarded video for the whole class and shows it on request. The first component whose
 * Start runs takes the unit id from the settings, passes it through the class-wide strings and
 * asks the ad client for an ad. Later components find FirstTimeFlag set and share that ad. A press
 * ends in ShowRewardedAd, and the handlers do nothing but log.
 */
#include "services/RewardedVideos.h"

#include "platform/ads/AdsSystem.h"
#include "platform/core/Engine.h"

namespace pd {

std::string RewardedVideos::AdmobRewardedVideoID;
std::string RewardedVideos::RewardedInterstitialFinal;
std::string RewardedVideos::adUnitId;
std::shared_ptr<RewardedAd> RewardedVideos::rewardedAd;
bool RewardedVideos::FirstTimeFlag = false;

void RewardedVideos::Start() {
    // Set before the settings are read, so a missing or malformed setting does not make the next
    // component try again.
    if (FirstTimeFlag) return;
    FirstTimeFlag = true;
    const Json& settings = GetEngine().Settings();
    // The tests run left to right, so "ads" is looked into only once it is known to be an object.
    // If one fails, AdmobRewardedVideoID keeps the value it had.
    if (settings.contains("ads") && settings["ads"].is_object() &&
        settings["ads"].contains("AdmobRewardedVideoID") &&
        settings["ads"]["AdmobRewardedVideoID"].is_string()) {
        AdmobRewardedVideoID = settings["ads"]["AdmobRewardedVideoID"].get<std::string>();
    }
    RewardedInterstitialFinal = AdmobRewardedVideoID;
    CreateAndLoadRewardedAd(GetEngine().Ads().Client());
}

void RewardedVideos::CreateAndLoadRewardedAd(AdClient& client) {
    adUnitId = RewardedInterstitialFinal;
    rewardedAd = client.CreateRewardedAd(adUnitId);
    rewardedAd->LoadAd(CreateAdRequest());
}

AdRequest RewardedVideos::CreateAdRequest() {
    return AdRequestBuilder().AddKeyword("game").Build();
}

void RewardedVideos::ShowRewardedAd() {
    // The pointer is null until a Start has created the ad, and a created ad still needs time to
    // load.
    if (rewardedAd && rewardedAd->IsLoaded()) {
        rewardedAd->Show();
    } else {
        GetLog().Info("Rewarded ad is not ready yet");
    }
}

void RewardedVideos::HandleRewardedAdLoaded() {
    GetLog().Info("RewardedAdLoaded event received");
}
void RewardedVideos::HandleRewardedAdFailedToLoad(const std::string& message) {
    GetLog().Info("RewardedAdFailedToLoad event received with message: " + EscapeForLog(message));
}
void RewardedVideos::HandleRewardedAdOpening() {
    GetLog().Info("RewardedAdOpening event received");
}
void RewardedVideos::HandleRewardedAdFailedToShow(const std::string& message) {
    GetLog().Info("RewardedAdFailedToShow event received with message: " + EscapeForLog(message));
}
void RewardedVideos::HandleRewardedAdClosed() {
    GetLog().Info("RewardedAdClosed event received");
}

void RewardedVideos::OnSuccess(const AdReward&) {
    switch (activeScene) {
        case ActiveScene::MainMenu:
            GetLog().Info("onSuccess: MM");
            break;
        case ActiveScene::Selection:
            GetLog().Info("onSuccess: SS");
            break;
        case ActiveScene::Level:
            GetLog().Info("onSuccess: LS");
            break;
        case ActiveScene::Gameplay:
            GetLog().Info("onSuccess: GP");
            break;
    }
}

void RewardedVideos::Describe(ComponentSchema<RewardedVideos>& s) {
    s.Enum("activeScene", &RewardedVideos::activeScene,
           {{"MainMenu", ActiveScene::MainMenu},
            {"Selection", ActiveScene::Selection},
            {"Level", ActiveScene::Level},
            {"Gameplay", ActiveScene::Gameplay}})
        .Method("ShowRewardedAd", &RewardedVideos::ShowRewardedAd);
}

void RewardedVideos::ResetClassFields() {
    AdmobRewardedVideoID.clear();
    RewardedInterstitialFinal.clear();
    adUnitId.clear();
    rewardedAd.reset();
    // Has to go together with the ad: with the flag left set, the next Start would return at once
    // and load nothing.
    FirstTimeFlag = false;
}

}  // namespace pd

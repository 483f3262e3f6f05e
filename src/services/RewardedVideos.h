#pragma once
#include <memory>
#include <string>

#include "platform/ads/AdClient.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

enum class ActiveScene { MainMenu = 0, Selection = 1, Level = 2, Gameplay = 3 };

// The second, simpler rewarded-video path: the first component to start in a run loads one
// video from the game's own unit id; any component's button shows it once it has loaded.
class RewardedVideos : public Component {
public:
    ActiveScene activeScene = ActiveScene::MainMenu;

    static std::string AdmobRewardedVideoID;  // a setting: "ads"."AdmobRewardedVideoID"
    static std::string RewardedInterstitialFinal;
    static std::string adUnitId;
    static std::shared_ptr<RewardedAd> rewardedAd;
    static bool FirstTimeFlag;

    void Start() override;
    static void CreateAndLoadRewardedAd(AdClient& client);
    static AdRequest CreateAdRequest();
    void ShowRewardedAd();

    // Left unsubscribed, as the ad is shared by every component of the class.
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleRewardedAdClosed();
    void OnSuccess(const AdReward& reward);

    static void Describe(ComponentSchema<RewardedVideos>& s);
    static void ResetClassFields();
};

}  // namespace pd

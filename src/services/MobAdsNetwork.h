#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdClient.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "services/WeakAction.h"

namespace pd {

enum class BannerStatusCustum { Show = 0, Hide = 1 };

// The one place the game talks to the ad client: consent, banner, rotating interstitials and
// the rewarded video with the caller's success and fail actions. Persistent: the first one
// registers in `instance`, later copies destroy themselves at once.
class MobAdsNetwork : public Component {
public:
    // Ad unit ids and package name: a value left empty by the scene comes from settings.json
    // ("ads"), and the unit ids without a setting fall back to the client's public samples.
    std::string BannerID;
    std::string RewardedVideoId;
    std::string PackageName;
    std::vector<std::string> InterstitialIds;
    bool bannerUsed = true;
    bool intersitialUsed = true;
    bool rewardedAdUsed = true;

    int interstitialCounter = -1;
    bool initialized = false;
    BannerStatusCustum bannerStatusCustum = BannerStatusCustum::Hide;
    WeakAction successAction;
    WeakAction failAction;

    static MobAdsNetwork* instance;
    static std::shared_ptr<BannerView> bannerView;
    static std::shared_ptr<InterstitialAd> interstitial;
    static std::shared_ptr<RewardedAd> rewardedAd;

    static constexpr const char* kSampleBannerId = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* kSampleRewardedId = "ca-app-pub-3940256099942544/5224354917";

    void InitializeAds();
    void showBanner();
    void ShowBanner() { showBanner(); }
    void HideBanner();
    void ShowInterstitial();
    // Success once the reward is earned; Fail when no video can be shown; neither when the
    // player closes the video early. Both are held weakly: a caller gone by then is not run.
    void ShowRewardedAd(WeakAction Success, WeakAction Fail);
    void RateUs();

    void OnCreated() override;
    void Start() override;
    void OnDestroyed() override;

    static void Describe(ComponentSchema<MobAdsNetwork>& s);
    static void ResetClassFields();

private:
    AdRequest CreateAdRequest();
    void loadBanner();
    void LoadInterstitial(int id);
    void LoadInterstitial();
    void CreateAndLoadRewardedAd();
    void RemoveRewardedEvents();
    void RemoveBannerEvents();
    void RemoveInterstitialEvents();
    void OnInitializationComplete();

    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void OnSuccess();
    void HandleRewardedAdClosed();

    AdClient& Client();
    void RunAction(const WeakAction& action, const char* what);

    bool initializing_ = false;
    bool noInterstitialNoted_ = false;
};

}  // namespace pd

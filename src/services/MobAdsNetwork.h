#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "services/WeakAction.h"

namespace pd {

class AdClient;
class BannerView;
class InterstitialAd;
class RewardedAd;
struct AdRequest;

enum class BannerStatusCustum { Show = 0, Hide = 1 };

// The one place the game talks to the ad client: consent, banner, rotating interstitials and
// the rewarded video with the caller's success and fail actions.
class MobAdsNetwork : public Component {
public:
    MobAdsNetwork();
    ~MobAdsNetwork() override;

    // Settings; the scene may override the values from settings.json.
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

    void InitializeAds();
    void showBanner();
    void ShowBanner() { showBanner(); }
    void HideBanner();
    void ShowInterstitial();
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
    void OnInitializationComplete();
    AdClient& Client();

    bool initializing_ = false;
};

}  // namespace pd

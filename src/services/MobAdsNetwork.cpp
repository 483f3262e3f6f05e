#include "services/MobAdsNetwork.h"

namespace pd {

MobAdsNetwork* MobAdsNetwork::instance = nullptr;
std::shared_ptr<BannerView> MobAdsNetwork::bannerView;
std::shared_ptr<InterstitialAd> MobAdsNetwork::interstitial;
std::shared_ptr<RewardedAd> MobAdsNetwork::rewardedAd;

MobAdsNetwork::MobAdsNetwork() = default;
MobAdsNetwork::~MobAdsNetwork() = default;

void MobAdsNetwork::InitializeAds() {}
void MobAdsNetwork::showBanner() {}
void MobAdsNetwork::HideBanner() {}
void MobAdsNetwork::ShowInterstitial() {}
void MobAdsNetwork::ShowRewardedAd(WeakAction, WeakAction Fail) {
    Fail();
}
void MobAdsNetwork::RateUs() {}
void MobAdsNetwork::OnCreated() {}
void MobAdsNetwork::Start() {}
void MobAdsNetwork::OnDestroyed() {}
void MobAdsNetwork::Describe(ComponentSchema<MobAdsNetwork>&) {}
void MobAdsNetwork::ResetClassFields() {
    instance = nullptr;
}

}  // namespace pd

/*
 * Passes the panel's button calls to the one MobAdsNetwork instance and shows how many rewarded
 * videos paid out or failed. While that instance is null, no call reaches the ad service.
 * ShowRewardedAd hands over two weak callbacks, and the one that comes back raises its count and
 * rewrites its text.
 */
#include "services/AdsCallingScript.h"

#include <string>

#include "platform/render/Ui.h"
#include "services/MobAdsNetwork.h"

namespace pd {

namespace {
// A reference that yields no Text is skipped, so an unwired label loses only its display.
void Show(const ObjectRef& ref, const std::string& text) {
    if (auto* t = ref.Get<Text>()) t->SetText(text);
}
}  // namespace

void AdsCallingScript::InitializeAds() {
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->InitializeAds();
    // Only the texts start again; the counts go on from where they were.
    Show(successCount, "0");
    Show(failCOunt, "0");
}

void AdsCallingScript::ShowIntersitial() {
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->ShowInterstitial();
}

void AdsCallingScript::ShowBanner() {
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->showBanner();
}

void AdsCallingScript::HideBanner() {
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->HideBanner();
}

void AdsCallingScript::ShowRewardedAd() {
    // With no service neither callback is handed over, so both counts stay as they are.
    if (!MobAdsNetwork::instance) return;
    MobAdsNetwork::instance->ShowRewardedAd(WeakAction(*this, &AdsCallingScript::RewardSuccessfull),
                                            WeakAction(*this, &AdsCallingScript::RewardFailed));
}

void AdsCallingScript::RewardSuccessfull() {
    // With success at 2, InitializeAds writes 0 to the text and the next reward writes 3.
    ++success;
    Show(successCount, std::to_string(success));
}

void AdsCallingScript::RewardFailed() {
    ++fails;
    Show(failCOunt, std::to_string(fails));
}

void AdsCallingScript::Describe(ComponentSchema<AdsCallingScript>& s) {
    using A = AdsCallingScript;
    s.Field("successCount", &A::successCount)
        .Field("failCOunt", &A::failCOunt)
        .Method("InitializeAds", &A::InitializeAds)
        .Method("ShowIntersitial", &A::ShowIntersitial)
        .Method("ShowBanner", &A::ShowBanner)
        .Method("HideBanner", &A::HideBanner)
        .Method("ShowRewardedAd", &A::ShowRewardedAd)
        .Method("RewardSuccessfull", &A::RewardSuccessfull)
        .Method("RewardFailed", &A::RewardFailed);
}

}  // namespace pd

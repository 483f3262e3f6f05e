#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdEvent.h"
#include "platform/ads/AdRequest.h"

namespace pd {

enum class AdSize { SmartBanner };  // the full width of the screen
enum class AdPosition { Top };

// A strip ad. It shows itself once loaded unless it was hidden.
class BannerView {
public:
    virtual ~BannerView() = default;
    AdEvent<> OnAdLoaded;
    AdEvent<const std::string&> OnAdFailedToLoad;
    AdEvent<> OnAdOpening;
    AdEvent<> OnAdClosed;
    AdEvent<> OnAdLeavingApplication;

    virtual const std::string& AdUnitId() const = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

// A full-screen ad between two screens of the game.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    AdEvent<> OnAdLoaded;
    AdEvent<const std::string&> OnAdFailedToLoad;
    AdEvent<> OnAdOpening;
    AdEvent<> OnAdClosed;
    AdEvent<> OnAdLeavingApplication;

    virtual const std::string& AdUnitId() const = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

// A full-screen video that earns the player a reward when watched to the end.
class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    AdEvent<> OnAdLoaded;
    AdEvent<const std::string&> OnAdFailedToLoad;
    AdEvent<> OnAdOpening;
    AdEvent<const std::string&> OnAdFailedToShow;
    AdEvent<const AdReward&> OnUserEarnedReward;
    AdEvent<> OnAdClosed;

    virtual const std::string& AdUnitId() const = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

// The mobile advertising client. Every answer (completion, ad events) comes later, on the main
// loop, never inside the call that asked for it.
class AdClient {
public:
    virtual ~AdClient() = default;
    // The mediation adapter's GDPR consent: true = personalised ads allowed.
    virtual void SetGdprConsent(bool consent) = 0;
    virtual void Initialize(std::function<void()> onComplete) = 0;
    // On iOS the app pauses while a full-screen ad covers it.
    virtual void SetiOSAppPauseOnBackground(bool pause) = 0;
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size,
                                                     AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
};

}  // namespace pd

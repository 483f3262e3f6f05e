#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdClient.h"

namespace pd {

class Engine;
class ServiceQueue;

// The ad network of this desktop build. It answers like the real one from the player's side:
// loads take 0.3-2 s, a test banner strip, a full-screen test interstitial and a rewarded video
// with a countdown are shown as overlays, each saying whether its request asked for
// non-personalised ads. --ads nofill makes every load fail, --offline fails as with no network.
// Everything asked of it is recorded for tests.
class SandboxAdClient : public AdClient {
public:
    SandboxAdClient(Engine& engine, ServiceQueue& queue);
    ~SandboxAdClient() override;

    void SetGdprConsent(bool consent) override;
    void Initialize(std::function<void()> onComplete) override;
    void SetiOSAppPauseOnBackground(bool pause) override;
    std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size,
                                             AdPosition position) override;
    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

    // Every answer after exactly this delay instead of a drawn one (tests); nullopt draws again.
    void SetFixedDelay(std::optional<double> seconds);
    void SetRewardedSeconds(double seconds);  // length of the test video
    // Loads of this unit id fail with `message`, whatever --ads says.
    void SetNoFill(const std::string& adUnitId, std::string message);
    // The close button of the full-screen ad on screen; false when none is shown.
    bool CloseFullScreenAd();
    bool FullScreenAdShown() const;
    bool BannerVisible() const;
    // Advances the video countdown; called by the main loop.
    void Tick(double realDelta);

    struct LoadRecord {
        std::string kind;  // "banner", "interstitial", "rewarded"
        std::string adUnitId;
        AdRequest request;
    };
    // "SetGdprConsent(true)", "Initialize", "CreateBanner(id)", "LoadAd(id)", "Show(id)", ...
    // Each list keeps at least its latest 1000 records and never more than 2000.
    const std::vector<std::string>& Calls() const;
    const std::vector<bool>& ConsentCalls() const;
    const std::vector<LoadRecord>& Loads() const;
    // Loads asked of the network whose answer has not reached the main loop yet.
    size_t LoadsInFlight() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace pd

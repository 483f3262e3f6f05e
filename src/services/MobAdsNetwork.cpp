/*
 * Keeps a banner, an interstitial and a rewarded video at hand and replaces the last two after
 * they close or fail. OnCreated registers the first copy and fills unset ids from the settings;
 * InitializeAds then passes on the consent and starts the client, whose completion loads each kind
 * of ad that is switched on. The ads sit in static slots, and each handler is tied to the ad it
 * was made for, so only the current ad's events act. Rewarded outcomes go back to the caller
 * through two stored weak actions.
 */
#include "services/MobAdsNetwork.h"

#include "common/PrefKeys.h"
#include "platform/ads/AdsSystem.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

MobAdsNetwork* MobAdsNetwork::instance = nullptr;
std::shared_ptr<BannerView> MobAdsNetwork::bannerView;
std::shared_ptr<InterstitialAd> MobAdsNetwork::interstitial;
std::shared_ptr<RewardedAd> MobAdsNetwork::rewardedAd;

namespace {

// Only a string counts: a number or null under the key gives the fallback, as if the key were
// absent.
std::string Setting(const Json& ads, const char* key, const std::string& fallback) {
    if (ads.contains(key) && ads[key].is_string()) return ads[key].get<std::string>();
    return fallback;
}

// Wraps a handler so that it runs only for the ad that is current in its slot: a replaced
// ad's late events are dropped.
template <class Ad, class F>
auto ForCurrent(const std::shared_ptr<Ad>& slot, const Ad* ad, F fn) {
    // The slot is held by reference and read when the event fires, which works because the slots
    // are static and outlive the handlers. The ad is only an address to compare, so a handler does
    // not keep it alive. If A has been replaced by B, a late event of A finds B in the slot and is
    // dropped.
    return [&slot, ad, fn = std::move(fn)](const auto&... args) {
        if (slot.get() == ad) fn(args...);
    };
}

}  // namespace

AdClient& MobAdsNetwork::Client() {
    return GetEngine().Ads().Client();
}

void MobAdsNetwork::OnCreated() {
    // A later copy leaves before it reads any settings. OnDestroyed also returns early for it,
    // because instance points elsewhere, so the shared ads survive its removal.
    if (instance) {
        GetScene().DestroyImmediate(&Object());
        return;
    }
    instance = this;
    GetScene().DontDestroyOnLoad(&Object());

    const Json& settings = GetEngine().Settings();
    // An entry of any other shape becomes an empty object, so the lookups below need no test of
    // their own.
    const Json ads =
        settings.contains("ads") && settings["ads"].is_object() ? settings["ads"] : Json::object();
    // An id set on the component wins over the settings, and the settings win over the sample id.
    if (BannerID.empty()) BannerID = Setting(ads, "BannerID", kSampleBannerId);
    if (RewardedVideoId.empty())
        RewardedVideoId = Setting(ads, "RewardedVideoId", kSampleRewardedId);
    if (PackageName.empty()) PackageName = Setting(ads, "PackageName", "");
    // The list is taken as a whole: a single id on the component is enough for those in the
    // settings to be ignored.
    if (InterstitialIds.empty() && ads.contains("InterstitialIds") &&
        ads["InterstitialIds"].is_array()) {
        for (const auto& id : ads["InterstitialIds"]) {
            // Entries that are empty or not strings are left out and later ones move up: with the
            // second of three empty, the third gets index 1. The order kept here is the order of
            // the rotation.
            if (id.is_string() && !id.get<std::string>().empty()) {
                InterstitialIds.push_back(id.get<std::string>());
            }
        }
    }
}

void MobAdsNetwork::Start() {
    if (instance && !instance->initialized) {
        if (PackageName.empty()) {
            GetLog().Error("Enter a valid package name in inspector view!");
        } else {
            GetLog().Info("Package Name IS :" + EscapeForLog(PackageName));
        }
    }
    // From here on a banner that finishes loading is hidden until showBanner has been called.
    bannerStatusCustum = BannerStatusCustum::Hide;
}

void MobAdsNetwork::OnDestroyed() {
    if (instance != this) return;
    // Only at the end of the program: the ads must not call into a service that is gone.
    RemoveBannerEvents();
    // Handlers come off before the slots are emptied. The removers return at once on an empty
    // slot, so the reverse order would leave handlers bound to this object on an ad that something
    // else still holds.
    RemoveInterstitialEvents();
    RemoveRewardedEvents();
    bannerView.reset();
    interstitial.reset();
    rewardedAd.reset();
    instance = nullptr;
}

void MobAdsNetwork::InitializeAds() {
    if (initialized) return;
    PrefStore& prefs = GetEngine().Prefs();
    // A key that was never stored counts as no consent.
    const bool consent = prefs.Has(PrefKeys::ConsentSet) && prefs.GetInt(PrefKeys::ConsentSet) == 1;
    Client().SetGdprConsent(consent);
    // A second call before completion passes its (newer) consent but starts nothing more.
    if (initializing_) return;
    // Raised before the client is called, so a further call while it is still working cannot start
    // it twice.
    initializing_ = true;
    // Weak, so a completion that arrives after this object is gone runs nothing.
    WeakAction complete(*this, [this] { OnInitializationComplete(); });
    Client().Initialize([complete] { complete(); });
}

void MobAdsNetwork::OnInitializationComplete() {
    // A repeated completion would otherwise build all the ads again.
    if (initialized) return;
    initialized = true;
    if (intersitialUsed) LoadInterstitial(0);
    if (bannerUsed) loadBanner();
    if (rewardedAdUsed) CreateAndLoadRewardedAd();
    // Matches the index 0 loaded above, so the next step of the rotation goes on to index 1.
    interstitialCounter = 0;
    Client().SetiOSAppPauseOnBackground(true);
}

// Consent is read anew for each request, so a change takes effect with the next ad loaded, not
// with one already at hand.
AdRequest MobAdsNetwork::CreateAdRequest() {
    AdRequestBuilder builder;
    builder.AddKeyword("game");
    if (GetEngine().Prefs().GetInt(PrefKeys::ConsentSet) != 1) builder.AddExtra("npa", "1");
    return builder.Build();
}

// Banner.

void MobAdsNetwork::RemoveBannerEvents() {
    if (!bannerView) return;
    // Handlers are removed under the same key they were subscribed with, this object, so an event
    // added in loadBanner needs its line here too.
    bannerView->OnAdLoaded.Unsubscribe(this);
    bannerView->OnAdFailedToLoad.Unsubscribe(this);
    bannerView->OnAdOpening.Unsubscribe(this);
    bannerView->OnAdClosed.Unsubscribe(this);
    bannerView->OnAdLeavingApplication.Unsubscribe(this);
}

void MobAdsNetwork::loadBanner() {
    // The old view is silenced before it is destroyed, so nothing Destroy may raise comes back to
    // these handlers.
    if (bannerView) {
        RemoveBannerEvents();
        bannerView->Destroy();
    }
    bannerView = Client().CreateBanner(BannerID, AdSize::SmartBanner, AdPosition::Top);
    const BannerView* ad = bannerView.get();
    bannerView->OnAdLoaded.Subscribe(this,
                                     ForCurrent(bannerView, ad, [this] { HandleAdLoaded(); }));
    bannerView->OnAdFailedToLoad.Subscribe(
        this,
        ForCurrent(bannerView, ad, [this](const std::string& m) { HandleAdFailedToLoad(m); }));
    bannerView->OnAdOpening.Subscribe(this,
                                      ForCurrent(bannerView, ad, [this] { HandleAdOpened(); }));
    bannerView->OnAdClosed.Subscribe(this,
                                     ForCurrent(bannerView, ad, [this] { HandleAdClosed(); }));
    bannerView->OnAdLeavingApplication.Subscribe(
        this, ForCurrent(bannerView, ad, [this] { HandleAdLeftApplication(); }));
    // Loading starts only after the handlers are in place, so even an answer given during the call
    // is heard.
    bannerView->LoadAd(CreateAdRequest());
}

void MobAdsNetwork::showBanner() {
    // The wish is stored before the slot is looked at, because HandleAdLoaded acts on it when a
    // banner arrives later.
    bannerStatusCustum = BannerStatusCustum::Show;
    if (!bannerView) {
        // Before initialization only the wish is kept. Afterwards an empty slot, as when
        // bannerUsed is off, is filled on demand, and HandleAdLoaded shows the banner once it is
        // there.
        if (initialized) loadBanner();
        return;
    }
    bannerView->Show();
}

void MobAdsNetwork::HideBanner() {
    // Stored even with no banner at hand, so one that is still loading is hidden when it arrives.
    bannerStatusCustum = BannerStatusCustum::Hide;
    if (bannerView) bannerView->Hide();
}

void MobAdsNetwork::HandleAdLoaded() {
    GetLog().Info("HandleAdLoaded event received");
    // Show and hide calls may have come while the ad was loading, so the latest wish decides. This
    // runs only for the banner in the slot, so showBanner finds it there and does not load
    // another.
    if (bannerStatusCustum == BannerStatusCustum::Hide) {
        HideBanner();
    } else {
        showBanner();
    }
}

void MobAdsNetwork::HandleAdFailedToLoad(const std::string& message) {
    GetLog().Info("HandleFailedToReceiveAd event received with message: " + EscapeForLog(message));
}
void MobAdsNetwork::HandleAdOpened() {
    GetLog().Info("HandleAdOpened event received");
}
void MobAdsNetwork::HandleAdClosed() {
    GetLog().Info("HandleAdClosed event received");
}
void MobAdsNetwork::HandleAdLeftApplication() {
    GetLog().Info("HandleAdLeftApplication event received");
}

// Interstitial rotation.

void MobAdsNetwork::RemoveInterstitialEvents() {
    if (!interstitial) return;
    interstitial->OnAdLoaded.Unsubscribe(this);
    interstitial->OnAdFailedToLoad.Unsubscribe(this);
    interstitial->OnAdOpening.Unsubscribe(this);
    interstitial->OnAdClosed.Unsubscribe(this);
    interstitial->OnAdLeavingApplication.Unsubscribe(this);
}

void MobAdsNetwork::LoadInterstitial(int id) {
    if (InterstitialIds.empty()) {
        // The rotation would look for an id for ever.
        if (!noInterstitialNoted_) {
            noInterstitialNoted_ = true;
            GetLog().Warning("ads: no interstitial ad unit ids are set; no interstitial is loaded");
        }
        return;
    }
    // An index outside the list goes to the rotation, which hands back one inside it, so the two
    // overloads pass the call back and forth only once. The test for an empty list above is what
    // guarantees that such an index exists.
    if (id < 0 || id >= static_cast<int>(InterstitialIds.size())) {
        LoadInterstitial();
        return;
    }
    if (interstitial) {
        RemoveInterstitialEvents();
        interstitial->Destroy();
    }
    interstitial = Client().CreateInterstitial(InterstitialIds[static_cast<size_t>(id)]);
    const InterstitialAd* ad = interstitial.get();
    interstitial->OnAdLoaded.Subscribe(
        this, ForCurrent(interstitial, ad, [this] { HandleInterstitialLoaded(); }));
    interstitial->OnAdFailedToLoad.Subscribe(
        this, ForCurrent(interstitial, ad,
                         [this](const std::string& m) { HandleInterstitialFailedToLoad(m); }));
    interstitial->OnAdOpening.Subscribe(
        this, ForCurrent(interstitial, ad, [this] { HandleInterstitialOpened(); }));
    interstitial->OnAdClosed.Subscribe(
        this, ForCurrent(interstitial, ad, [this] { HandleInterstitialClosed(); }));
    interstitial->OnAdLeavingApplication.Subscribe(
        this, ForCurrent(interstitial, ad, [this] { HandleInterstitialLeftApplication(); }));
    interstitial->LoadAd(CreateAdRequest());
}

void MobAdsNetwork::LoadInterstitial() {
    // With three ids the counter goes 0, 1, 2 and then reaches 3, which is not below the size, so
    // it wraps to 0. With a single id it goes to 1 and straight back, and the same id is loaded
    // again.
    ++interstitialCounter;
    if (interstitialCounter < static_cast<int>(InterstitialIds.size())) {
        LoadInterstitial(interstitialCounter);
    } else {
        interstitialCounter = 0;
        LoadInterstitial(0);
    }
}

void MobAdsNetwork::ShowInterstitial() {
    // An ad that is not loaded yet is not waited for, and the caller gets no sign that nothing was
    // shown.
    if (interstitial && interstitial->IsLoaded()) interstitial->Show();
}

void MobAdsNetwork::HandleInterstitialLoaded() {
    GetLog().Info("HandleInterstitialLoaded event received");
}
void MobAdsNetwork::HandleInterstitialFailedToLoad(const std::string& message) {
    GetLog().Info("HandleInterstitialFailedToLoad event received with message: " +
                  EscapeForLog(message));
    RemoveInterstitialEvents();
    LoadInterstitial();
}
void MobAdsNetwork::HandleInterstitialOpened() {
    GetLog().Info("HandleInterstitialOpened event received");
}
void MobAdsNetwork::HandleInterstitialClosed() {
    GetLog().Info("HandleInterstitialClosed event received");
    // Closing uses the ad up, so the rotation moves on and loads the next id ahead of the next
    // request.
    RemoveInterstitialEvents();
    LoadInterstitial();
}
void MobAdsNetwork::HandleInterstitialLeftApplication() {
    GetLog().Info("HandleInterstitialLeftApplication event received");
}

// Rewarded video.

void MobAdsNetwork::RemoveRewardedEvents() {
    if (!rewardedAd) return;
    rewardedAd->OnAdLoaded.Unsubscribe(this);
    rewardedAd->OnAdFailedToLoad.Unsubscribe(this);
    rewardedAd->OnAdOpening.Unsubscribe(this);
    rewardedAd->OnAdFailedToShow.Unsubscribe(this);
    rewardedAd->OnUserEarnedReward.Unsubscribe(this);
    rewardedAd->OnAdClosed.Unsubscribe(this);
}

void MobAdsNetwork::CreateAndLoadRewardedAd() {
    RemoveRewardedEvents();  // already done on every path but the first; a replaced ad stays mute
    // The assignment releases the slot's hold on the previous ad; unlike the other two kinds, it
    // gets no Destroy call here.
    rewardedAd = Client().CreateRewardedAd(RewardedVideoId);
    const RewardedAd* ad = rewardedAd.get();
    using Msg = const std::string&;
    rewardedAd->OnAdLoaded.Subscribe(
        this, ForCurrent(rewardedAd, ad, [this] { HandleRewardedAdLoaded(); }));
    rewardedAd->OnAdFailedToLoad.Subscribe(
        this, ForCurrent(rewardedAd, ad, [this](Msg m) { HandleRewardedAdFailedToLoad(m); }));
    rewardedAd->OnAdOpening.Subscribe(
        this, ForCurrent(rewardedAd, ad, [this] { HandleRewardedAdOpening(); }));
    rewardedAd->OnAdFailedToShow.Subscribe(
        this, ForCurrent(rewardedAd, ad, [this](Msg m) { HandleRewardedAdFailedToShow(m); }));
    // The amount and kind of the reward are ignored: that it was earned is all the success action
    // needs.
    rewardedAd->OnUserEarnedReward.Subscribe(
        this, ForCurrent(rewardedAd, ad, [this](const AdReward&) { OnSuccess(); }));
    rewardedAd->OnAdClosed.Subscribe(
        this, ForCurrent(rewardedAd, ad, [this] { HandleRewardedAdClosed(); }));
    rewardedAd->LoadAd(CreateAdRequest());
}

void MobAdsNetwork::ShowRewardedAd(WeakAction Success, WeakAction Fail) {
    if (!rewardedAd) {
        // No rewarded ad has been created yet, so the caller's own action is run directly and the
        // stored pair stays as it was.
        Fail();
        return;
    }
    // Stored before Show because the outcome comes later through events: OnSuccess runs the first,
    // and HandleRewardedAdFailedToShow the second. The pair stays until the next request replaces
    // it.
    successAction = std::move(Success);
    failAction = std::move(Fail);
    if (rewardedAd->IsLoaded()) {
        rewardedAd->Show();
    } else {
        RunAction(failAction, "fail");
        GetLog().Info("Rewarded ad is not ready yet");
    }
}

void MobAdsNetwork::RunAction(const WeakAction& action, const char* what) {
    // Leaving out a callback is allowed and goes unlogged; only one whose receiver has gone is
    // noted.
    if (!action.Empty() && !action()) {
        GetLog().Info(std::string("ads: the rewarded video's ") + what +
                      " action was not run: its receiver is gone");
    }
}

void MobAdsNetwork::OnSuccess() {
    RunAction(successAction, "success");
}

void MobAdsNetwork::HandleRewardedAdLoaded() {
    GetLog().Info("RewardedAdLoaded event received");
}
void MobAdsNetwork::HandleRewardedAdFailedToLoad(const std::string& message) {
    RemoveRewardedEvents();
    CreateAndLoadRewardedAd();
    GetLog().Info("RewardedAdFailedToLoad event received with message: " + EscapeForLog(message));
}
void MobAdsNetwork::HandleRewardedAdOpening() {
    GetLog().Info("RewardedAdOpening event received");
}
void MobAdsNetwork::HandleRewardedAdFailedToShow(const std::string& message) {
    RemoveRewardedEvents();
    // The caller is told of the failure before a replacement is loaded, while the stored action
    // still belongs to this attempt.
    RunAction(failAction, "fail");
    CreateAndLoadRewardedAd();
    GetLog().Info("RewardedAdFailedToShow event received with message: " + EscapeForLog(message));
}
void MobAdsNetwork::HandleRewardedAdClosed() {
    // Closing runs neither stored action. An earned reward is reported by its own event, so a
    // video closed without one gives the caller no answer; only the next video is prepared.
    RemoveRewardedEvents();
    CreateAndLoadRewardedAd();
    GetLog().Info("RewardedAdClosed event received");
}

void MobAdsNetwork::RateUs() {
    // The market scheme opens an app's store page on Android; PackageName is the value OnCreated
    // settled on.
    GetEngine().GetDevice().OpenUrl("market://details?id=" + PackageName);
}

void MobAdsNetwork::Describe(ComponentSchema<MobAdsNetwork>& s) {
    using M = MobAdsNetwork;
    // ShowRewardedAd is not registered by name, as it needs two callbacks, and is called from code
    // instead.
    s.Field("BannerID", &M::BannerID)
        .Field("RewardedVideoId", &M::RewardedVideoId)
        .Field("PackageName", &M::PackageName)
        .Field("InterstitialIds", &M::InterstitialIds)
        .Field("bannerUsed", &M::bannerUsed)
        .Field("intersitialUsed", &M::intersitialUsed)
        .Field("rewardedAdUsed", &M::rewardedAdUsed)
        .Method("InitializeAds", &M::InitializeAds)
        .Method("showBanner", &M::showBanner)
        .Method("HideBanner", &M::HideBanner)
        .Method("ShowInterstitial", &M::ShowInterstitial)
        .Method("RateUs", &M::RateUs);
}

// Empties the slots without unsubscribing, since a static method has no object whose handlers it
// could name; OnDestroyed does that part.
void MobAdsNetwork::ResetClassFields() {
    instance = nullptr;
    bannerView.reset();
    interstitial.reset();
    rewardedAd.reset();
}

}  // namespace pd

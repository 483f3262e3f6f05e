/*
 * Stands in for an ad network: it answers loads with a fill or a failure after a delay and draws
 * its ads as overlay objects in the game. The client owns one shared Core with the settings,
 * records and overlays, and the ads it creates hold only weak links to it, so an ad that outlives
 * the client does nothing. A load goes out through the service queue and comes back on the main
 * loop, where the ad raises its events. Full-screen ads compete for a single slot in Core, and the
 * client's Tick drives whichever ad holds it.
 */
#include "platform/ads/SandboxAdClient.h"

#include <cmath>
#include <map>

#include "platform/ads/OverlaySpawner.h"
#include "platform/ads/SandboxAdOverlay.h"
#include "platform/ads/ServiceQueue.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"

namespace pd {

namespace {

// An ad that covers the screen; only one at a time.
struct FullScreen {
    virtual ~FullScreen() = default;
    // Called both by the overlay's close button and by CloseFullScreenAd, so the two take the same
    // path.
    virtual void PlayerClosed() = 0;
    // Does nothing by default; the rewarded ad overrides it to run its countdown.
    virtual void Tick(double /*dt*/) {}
};

// Label("banner", true) gives "Test Ad - banner - non-personalised".
std::string Label(const std::string& kind, bool nonPersonalised) {
    return "Test Ad - " + kind + (nonPersonalised ? " - non-personalised" : " - personalised");
}

// "keywords game; npa=1", as the debug log shows a request.
std::string Describe(const AdRequest& request) {
    std::string out = "keywords";
    for (const auto& k : request.keywords) out += " " + k;
    for (const auto& [key, value] : request.extras) out += "; " + key + "=" + value;
    return out;
}

}  // namespace

struct SandboxAdClient::Core {
    Core(Engine& e, ServiceQueue& q) : engine(e), queue(q), overlays(e) {}
    Engine& engine;
    ServiceQueue& queue;
    OverlaySpawner overlays;
    // Unset means random delays. Zero is a real value here and answers with no wait.
    std::optional<double> fixedDelay;
    double rewardedSeconds = 5.0;
    std::vector<std::string> calls;
    std::vector<bool> consents;
    std::vector<LoadRecord> loads;
    // Weak, so a game that drops an ad while it is on screen frees the slot without a call to
    // close it.
    std::weak_ptr<FullScreen> showing;
    std::vector<std::function<bool()>> bannerVisible;
    std::map<std::string, std::string> noFill;
    size_t loadsInFlight = 0;  // posted to the network, not yet answered

    // A fixed delay also skips the draw from the engine's random generator, so setting one changes
    // the random sequence that later callers see.
    double Delay(float lo, float hi) {
        return fixedDelay ? *fixedDelay : engine.GetRandom().Range(lo, hi);
    }
    double LoadDelay() { return Delay(0.3f, 2.0f); }
    // Why a load made now fails; empty when it fills.
    std::string Failure(const std::string& adUnitId) const {
        // The order decides the message: a unit set to fail reports its own text even when the
        // device is offline.
        if (auto it = noFill.find(adUnitId); it != noFill.end()) return it->second;
        if (!engine.GetDevice().NetworkReachable()) {
            return "Network error: the device has no internet connection";
        }
        if (engine.GetDevice().Options().ads == AdFill::NoFill) {
            return "No fill: the sandbox network has no ad for this request";
        }
        return "";
    }
    // The records are for tests, and an endless retry without fill feeds them thousands an
    // hour: only the latest are kept, trimmed in halves so a push stays cheap.
    static constexpr size_t kKeptRecords = 1000;
    template <class T>
    static void Keep(std::vector<T>& records, T record) {
        // The list grows to 2000 records, is cut to the newest 1000 and then takes the new one,
        // which leaves 1001. The next cut is 999 pushes away.
        if (records.size() >= 2 * kKeptRecords) {
            records.erase(records.begin(), records.end() - kKeptRecords);
        }
        records.push_back(std::move(record));
    }
    void Note(std::string call) { Keep(calls, std::move(call)); }
    void Debug(const std::string& text) { engine.GetLog().Info("[ads sandbox] " + text); }
};

namespace {

using Core = SandboxAdClient::Core;

// What every sandbox ad shares: its unit id, its link to the client, and the hop of its
// answers through the queue, dropped if the ad is gone or destroyed by then.
template <class Self>
class SandboxAd : public std::enable_shared_from_this<Self> {
public:
    SandboxAd(std::weak_ptr<Core> core, std::string adUnitId)
        : core_(std::move(core)), adUnitId_(std::move(adUnitId)) {}

protected:
    // Runs `fn` on the main loop after `delay`, if this ad still lives then.
    void Later(double delay, std::function<void(Self&)> fn) {
        // Even a delay of 0 goes through the queue, so a listener does not run inside the Show or
        // the click that caused the event. The ad is held weakly: a waiting event does not keep it
        // alive.
        auto core = core_.lock();
        if (!core) return;
        std::weak_ptr<Self> self = this->weak_from_this();
        core->queue.PostAnswer(delay, [self, fn = std::move(fn)] {
            if (auto s = self.lock(); s && !s->destroyed_) fn(*s);
        });
    }
    // Records the load and answers it after a load delay: fill or the failure's message.
    void Load(const char* kind, const AdRequest& request) {
        auto core = core_.lock();
        // A destroyed ad makes no record and raises no failure event; the load is simply ignored.
        if (!core || destroyed_) return;
        core->Note("LoadAd(" + adUnitId_ + ")");
        core->Keep(core->loads, SandboxAdClient::LoadRecord{kind, adUnitId_, request});
        core->Debug(std::string("load ") + kind + " " + EscapeForLog(adUnitId_) + ": " +
                    Describe(request));
        // The outcome is fixed when the load is made, not when it is answered. If the network
        // drops during the delay, this load still fills.
        const std::string failure = core->Failure(adUnitId_);
        const std::string label = Label(kind, request.NonPersonalised());
        std::weak_ptr<Self> self = this->weak_from_this();
        std::weak_ptr<Core> client = core_;
        ++core->loadsInFlight;
        // The worker stands for the network: it makes the answer, the main loop delivers it.
        core->queue.Post(core->LoadDelay(),
                         [self, client, failure, label]() -> ServiceQueue::Answer {
                             // The outer function only packs copied values into an answer. The ad
                             // and the counter are touched in the inner one, on the main loop, so
                             // neither needs a lock.
                             return [self, client, failure, label] {
                                 // Answered even when the ad is gone by now.
                                 if (auto c = client.lock()) --c->loadsInFlight;
                                 if (auto s = self.lock(); s && !s->destroyed_) {
                                     s->Answered(failure, label);
                                 }
                             };
                         });
    }

    // The load's answer, as its listeners hear it; the ad stays alive while they do.
    void Answered(const std::string& failure, const std::string& label) {
        auto keep = this->shared_from_this();
        Self& self = *keep;
        // A failed load leaves loaded_ and label_ as they were, so a banner that filled earlier
        // stays on screen when a reload fails.
        if (!failure.empty()) {
            self.OnAdFailedToLoad.Raise(failure);
            return;
        }
        // Set before the event, so a listener that calls Show from OnAdLoaded finds the ad ready.
        loaded_ = true;
        label_ = label;
        // Not virtual: the call goes through Self, so the banner's own Filled hides the empty one
        // below.
        self.Filled();
        self.OnAdLoaded.Raise();
    }
    void Filled() {}  // what an ad of its own kind does on a fill, before the event

    std::weak_ptr<Core> core_;
    std::string adUnitId_;
    std::string label_;
    ObjectId overlay_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

// Its overlay is made the first time the banner becomes visible; after that Show and Hide only
// switch it on and off. Show before a fill clears the hidden flag and leaves the rest to Filled.
class SandboxBanner final : public BannerView, public SandboxAd<SandboxBanner> {
public:
    using SandboxAd::SandboxAd;
    ~SandboxBanner() override {
        if (auto core = core_.lock()) core->overlays.Remove(overlay_);
    }
    const std::string& AdUnitId() const override { return adUnitId_; }
    void LoadAd(const AdRequest& request) override { Load("banner", request); }
    void Show() override {
        Note("Show");
        hidden_ = false;
        Refresh();
    }
    void Hide() override {
        Note("Hide");
        hidden_ = true;
        Refresh();
    }
    void Destroy() override {
        Note("Destroy");
        // Nothing clears this flag, so the banner cannot be loaded or shown again, and answers
        // still waiting in the queue are dropped.
        destroyed_ = true;
        if (auto core = core_.lock()) core->overlays.Remove(overlay_);
    }
    // hidden_ starts false, so a new banner appears by itself once it fills. Hide before the fill
    // keeps it off screen.
    bool Visible() const { return loaded_ && !hidden_ && !destroyed_; }

    // A filled banner comes on screen before its listeners hear of it.
    void Filled() { Refresh(); }

private:
    void Note(const std::string& what) {
        if (auto core = core_.lock()) core->Note(what + "(" + adUnitId_ + ")");
    }
    void Refresh() {
        auto core = core_.lock();
        if (!core) return;
        SceneObject* o = core->overlays.Get(overlay_);
        if (!o && Visible()) {
            o = core->overlays.Spawn("SandboxBanner");
            // The id stays unset when the template cannot be made, so the next Refresh tries
            // again.
            if (!o) return;
            overlay_ = o->Id();
            OverlaySpawner::SetText(o, "Label", label_);
            if (auto* ov = o->GetComponent<SandboxAdOverlay>()) {
                // The overlay's handler holds the banner weakly; a strong pointer would let the
                // overlay keep its own ad alive.
                std::weak_ptr<SandboxBanner> self = weak_from_this();
                ov->onClick = [self] {
                    if (auto s = self.lock()) s->Clicked();
                };
            }
        }
        if (o) o->SetActive(Visible());
    }
    // A tap on the strip opens the advertiser's page, leaves the game and comes back.
    void Clicked() {
        Later(0, [](SandboxBanner& b) { b.OnAdOpening.Raise(); });
        Later(0, [](SandboxBanner& b) { b.OnAdLeavingApplication.Raise(); });
        // The half second away is passed straight to the queue, so SetFixedDelay does not change
        // it.
        Later(0.5, [](SandboxBanner& b) { b.OnAdClosed.Raise(); });
    }

    bool hidden_ = false;
};

// The part of the full-screen ads that is the same: one on screen at a time, its overlay,
// its close button.
template <class Self>
class FullScreenAd : public SandboxAd<Self>, public FullScreen {
public:
    using SandboxAd<Self>::SandboxAd;
    // Covers an ad that is dropped without being closed: its overlay must not stay over the game
    // with nobody to answer the button.
    ~FullScreenAd() override {
        if (auto core = this->core_.lock()) core->overlays.Remove(this->overlay_);
    }

protected:
    // Puts the ad on screen; false (and nothing shown) if another one covers it.
    bool Open(const char* overlayName) {
        auto core = this->core_.lock();
        // Refused before any state changes, so an ad turned away here is still loaded and can be
        // shown later.
        if (!core || core->showing.lock()) return false;
        // Never reset: an ad object is shown at most once, and the next showing needs a new one.
        shown_ = true;
        core->showing = std::static_pointer_cast<FullScreen>(this->shared_from_this());
        // The slot is taken before the overlay is made. If the template fails, the ad still counts
        // as showing, and CloseFullScreenAd can end it.
        if (SceneObject* o = core->overlays.Spawn(overlayName)) {
            this->overlay_ = o->Id();
            OverlaySpawner::SetText(o, "Label", this->label_);
            if (auto* ov = o->GetComponent<SandboxAdOverlay>()) {
                std::weak_ptr<Self> self = this->weak_from_this();
                ov->onClose = [self] {
                    if (auto s = self.lock()) s->PlayerClosed();
                };
                ov->onClick = [self] {
                    if (auto s = self.lock()) s->Clicked();
                };
            }
        }
        return true;
    }
    // Takes the ad off the screen; true if it was there.
    bool TakeDown() {
        auto core = this->core_.lock();
        // Succeeds once per ad, which keeps OnAdClosed to a single event when the button and
        // CloseFullScreenAd both ask.
        if (!core || !shown_ || closed_) return false;
        closed_ = true;
        core->overlays.Remove(this->overlay_);
        // The slot is freed only if this ad holds it.
        if (core->showing.lock().get() == static_cast<FullScreen*>(this)) core->showing.reset();
        return true;
    }
    virtual void Clicked() {}
    void Note(const std::string& what) {
        if (auto core = this->core_.lock()) core->Note(what + "(" + this->adUnitId_ + ")");
    }

    bool shown_ = false;
    bool closed_ = false;
};

class SandboxInterstitial final : public InterstitialAd, public FullScreenAd<SandboxInterstitial> {
public:
    using FullScreenAd::FullScreenAd;
    const std::string& AdUnitId() const override { return adUnitId_; }
    void LoadAd(const AdRequest& request) override { Load("interstitial", request); }
    bool IsLoaded() const override { return loaded_ && !shown_ && !destroyed_; }
    void Show() override {
        Note("Show");
        // An interstitial that is not ready, or finds the screen taken, stays silent; the rewarded
        // ad reports both cases through OnAdFailedToShow.
        if (!IsLoaded() || !Open("SandboxInterstitial")) return;
        Later(0, [](SandboxInterstitial& a) { a.OnAdOpening.Raise(); });
    }
    void Destroy() override {
        Note("Destroy");
        // The result is ignored, so destroying an ad on screen raises no OnAdClosed. The flag set
        // next also drops events still in the queue.
        TakeDown();
        destroyed_ = true;
    }
    void PlayerClosed() override {
        if (TakeDown()) Later(0, [](SandboxInterstitial& a) { a.OnAdClosed.Raise(); });
    }
    void Clicked() override {
        Later(0, [](SandboxInterstitial& a) { a.OnAdLeavingApplication.Raise(); });
    }
};

// Earning and closing are separate: the reward comes from Tick when the countdown ends, and the
// close button works at any moment. Closing early stops the countdown, so no reward follows.
class SandboxRewarded final : public RewardedAd, public FullScreenAd<SandboxRewarded> {
public:
    using FullScreenAd::FullScreenAd;
    const std::string& AdUnitId() const override { return adUnitId_; }
    void LoadAd(const AdRequest& request) override { Load("rewarded", request); }
    bool IsLoaded() const override { return loaded_ && !shown_; }
    void Show() override {
        Note("Show");
        auto core = core_.lock();
        if (!core) return;
        if (!IsLoaded()) {
            Later(0, [](SandboxRewarded& a) { a.OnAdFailedToShow.Raise("The ad is not ready"); });
            return;
        }
        if (!Open("SandboxRewarded")) {
            Later(0, [](SandboxRewarded& a) {
                a.OnAdFailedToShow.Raise("Another full-screen ad is showing");
            });
            return;
        }
        // Read at each showing, so SetRewardedSeconds has no effect on a video already running.
        remaining_ = core->rewardedSeconds;
        ShowCountdown();
        Later(0, [](SandboxRewarded& a) { a.OnAdOpening.Raise(); });
    }
    void Tick(double dt) override {
        // The earned_ test keeps the reward to one per showing, though the ad goes on getting
        // ticks until it is closed.
        if (!shown_ || closed_ || earned_) return;
        remaining_ -= dt;
        // Repeated subtraction leaves rounding errors: 5 s in steps of 0.1 may end a hair above
        // zero. The tolerance stops that from costing an extra frame.
        if (remaining_ <= 1e-9) {
            earned_ = true;
            Later(0, [](SandboxRewarded& a) { a.OnUserEarnedReward.Raise(AdReward{"Reward", 1}); });
        }
        ShowCountdown();
    }
    void PlayerClosed() override {
        if (TakeDown()) Later(0, [](SandboxRewarded& a) { a.OnAdClosed.Raise(); });
    }

private:
    void ShowCountdown() {
        auto core = core_.lock();
        if (!core) return;
        // Rounds up, so 4.2 s left reads 5. The small subtraction keeps a rounding error from
        // adding a second: 4.0000000005 reads 4, not 5.
        const int left = static_cast<int>(std::ceil(std::max(0.0, remaining_) - 1e-9));
        OverlaySpawner::SetText(core->overlays.Get(overlay_), "Countdown",
                                earned_ ? "Reward earned - you may close the video"
                                        : "Reward in " + std::to_string(left) + " s");
    }
    double remaining_ = 0;
    bool earned_ = false;
};

}  // namespace

SandboxAdClient::SandboxAdClient(Engine& engine, ServiceQueue& queue)
    : core_(std::make_shared<Core>(engine, queue)) {}

SandboxAdClient::~SandboxAdClient() = default;

// Recorded and logged only. Whether an ad is labelled personalised depends on its request's "npa"
// extra, not on this value.
void SandboxAdClient::SetGdprConsent(bool consent) {
    core_->Keep(core_->consents, consent);
    core_->Note(std::string("SetGdprConsent(") + (consent ? "true" : "false") + ")");
    core_->Debug(std::string("consent to personalised ads: ") + (consent ? "yes" : "no"));
}

void SandboxAdClient::Initialize(std::function<void()> onComplete) {
    core_->Note("Initialize");
    // Initialisation completes without a network too; the loads are what fail then.
    core_->queue.PostAnswer(core_->Delay(0.1f, 0.4f), std::move(onComplete));
}

void SandboxAdClient::SetiOSAppPauseOnBackground(bool pause) {
    core_->Note(std::string("SetiOSAppPauseOnBackground(") + (pause ? "true" : "false") + ")");
}

std::shared_ptr<BannerView> SandboxAdClient::CreateBanner(const std::string& adUnitId, AdSize,
                                                          AdPosition) {
    core_->Note("CreateBanner(" + adUnitId + ")");
    auto banner = std::make_shared<SandboxBanner>(core_, adUnitId);
    std::weak_ptr<SandboxBanner> weak = banner;
    std::erase_if(core_->bannerVisible, [](const auto& f) { return !f(); });
    core_->bannerVisible.push_back([weak] {
        auto b = weak.lock();
        return b && b->Visible();
    });
    return banner;
}

std::shared_ptr<InterstitialAd> SandboxAdClient::CreateInterstitial(const std::string& adUnitId) {
    core_->Note("CreateInterstitial(" + adUnitId + ")");
    return std::make_shared<SandboxInterstitial>(core_, adUnitId);
}

std::shared_ptr<RewardedAd> SandboxAdClient::CreateRewardedAd(const std::string& adUnitId) {
    core_->Note("CreateRewardedAd(" + adUnitId + ")");
    return std::make_shared<SandboxRewarded>(core_, adUnitId);
}

// Applies to loads and to Initialize; an empty value brings the random delays back.
void SandboxAdClient::SetFixedDelay(std::optional<double> seconds) {
    core_->fixedDelay = seconds;
}
void SandboxAdClient::SetRewardedSeconds(double seconds) {
    core_->rewardedSeconds = seconds;
}
// The message must not be empty, because Failure returns it and an empty text there means a fill.
// It affects loads made from now on, not those in flight.
void SandboxAdClient::SetNoFill(const std::string& adUnitId, std::string message) {
    core_->noFill[adUnitId] = std::move(message);
}

// Does what the close button does. True means an ad held the screen; its OnAdClosed comes later
// through the queue.
bool SandboxAdClient::CloseFullScreenAd() {
    auto shown = core_->showing.lock();
    if (!shown) return false;
    shown->PlayerClosed();
    return true;
}

bool SandboxAdClient::FullScreenAdShown() const {
    return core_->showing.lock() != nullptr;
}

bool SandboxAdClient::BannerVisible() const {
    for (const auto& f : core_->bannerVisible) {
        if (f()) return true;
    }
    return false;
}

void SandboxAdClient::Tick(double realDelta) {
    // The locked pointer keeps the ad alive through its own tick.
    if (auto shown = core_->showing.lock()) shown->Tick(realDelta);
}

// This is the live list: a later call may trim or move it, so copy what must be kept and do not
// hold positions in it.
const std::vector<std::string>& SandboxAdClient::Calls() const {
    return core_->calls;
}
const std::vector<bool>& SandboxAdClient::ConsentCalls() const {
    return core_->consents;
}
size_t SandboxAdClient::LoadsInFlight() const {
    return core_->loadsInFlight;
}

const std::vector<SandboxAdClient::LoadRecord>& SandboxAdClient::Loads() const {
    return core_->loads;
}

}  // namespace pd

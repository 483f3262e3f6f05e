#include "platform/app/Runtime.h"

#include <algorithm>
#include <chrono>

#include "platform/ads/AdsSystem.h"
#include "platform/app/InputRecorder.h"
#include "platform/app/InputScript.h"
#include "platform/app/PlatformComponents.h"
#include "platform/app/QuitSignals.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Settings.h"
#include "platform/device/Device.h"
#include "platform/games/GamesSystem.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/UiSystem.h"
#include "platform/tween/Tween.h"

namespace pd {

Runtime::Runtime(EngineConfig config) : Engine(std::move(config)) {
    RegisterPlatformComponents(Registry());
    input_ = std::make_unique<Input>();
    device_ = std::make_unique<Device>(*this);
    audio_ = std::make_unique<AudioSystem>(*this, Config().audioDevice);
    physics_ = std::make_unique<PhysicsWorld>(*this);
    ui_ = std::make_unique<UiSystem>(*this);
    Attach({physics_.get(), input_.get(), audio_.get(), device_.get(), ui_.get()});
}

Runtime::~Runtime() {
    DestroyScene();
    driver_.reset();
}

AdsSystem& Runtime::Ads() {
    if (!ads_) ads_ = std::make_unique<AdsSystem>(*this);
    return *ads_;
}

GamesSystem& Runtime::Games() {
    if (!games_) games_ = std::make_unique<GamesSystem>(*this);
    return *games_;
}

void Runtime::ApplySettings(const Json& settings) {
    if (!settings.contains("physics") || !settings["physics"].is_object()) return;
    const Json& p = settings["physics"];
    if (p.contains("gravity") && CheckPoint(p["gravity"], 2, 2).empty()) {
        physics_->SetGravity(ReadPoint(p["gravity"]).XY());
    }
}

namespace {
// Adds the time since the last lap to a phase, when there is a profile to fill.
class Laps {
public:
    explicit Laps(FrameProfile* profile) : profile_(profile) {
        if (profile_) {
            *profile_ = {};
            last_ = Clock::now();
        }
    }
    void To(double FrameProfile::*phase) {
        if (!profile_) return;
        const auto now = Clock::now();
        profile_->*phase += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    FrameProfile* profile_;
    Clock::time_point last_;
};
}  // namespace

void Runtime::Frame(float realDelta) {
    Laps laps(profiling_ ? &profile_ : nullptr);
    // 1. Input: the device's and the script's arrived before the frame; the driver's now.
    const double before = Time().unscaledTime;
    AdvanceClock(realDelta);
    if (driver_) driver_->Drive();
    ui_->RouteTouch();
    if (recorder_) recorder_->Capture(*this, before);
    if (ads_) ads_->DeliverAnswers();
    if (games_) games_->DeliverAnswers();
    laps.To(&FrameProfile::input);

    // 2. Physics. Starts run before any step hook of a component, and again for what
    // physics made.
    Scene& scene = GetScene();
    GameTime& time = Time();
    scene.RunStarts();
    laps.To(&FrameProfile::starts);
    accumulator_ += time.deltaTime;
    const double step = time.fixedDeltaTime;
    while (accumulator_ + 1e-9 >= step) {
        accumulator_ -= step;
        scene.RunFixedUpdates();
        physics_->Step(static_cast<float>(step));
        ++time.fixedStepCount;
    }
    time.stepFraction =
        step > 0 ? static_cast<float>(std::clamp(accumulator_ / step, 0.0, 1.0)) : 1.f;
    laps.To(&FrameProfile::physics);

    // 3. Starts and the per-frame hooks.
    scene.RunStarts();
    laps.To(&FrameProfile::starts);
    scene.RunUpdates();
    laps.To(&FrameProfile::updates);

    // 4. Waiting.
    GetScheduler().Advance(time.deltaTime);
    Tweens().Advance(time.deltaTime);
    laps.To(&FrameProfile::waiting);

    // 5. End of frame.
    scene.EndOfFrame();
    laps.To(&FrameProfile::endOfFrame);
    Prefs().EndFrame();
    laps.To(&FrameProfile::prefs);
    input_->EndFrame();
    // What a script has due by now arrives between the frames, as a device's events do.
    if (script_) script_->Feed(*this);

    // 6. Render.
    // A scene loaded just now has not started: drawn, it would flash what its starts hide.
    if (presenter_ && !scene.JustLoaded()) presenter_->Present();
    laps.To(&FrameProfile::present);
}

void Runtime::SetScript(InputScript* script) {
    script_ = script;
    // What is due before the first frame.
    if (script_) script_->Feed(*this);
}

void Runtime::RunHeadless(double seconds) {
    constexpr float kFrame = 1.f / 60.f;
    // nan, negatives and numbers past uint64_t would make the conversion undefined.
    if (!(seconds > 0)) return;
    const auto frames = static_cast<uint64_t>(std::min(seconds, 1e15) * 60.0 + 0.5);
    for (uint64_t i = 0; i < frames && !QuitRequested(); ++i) {
        Frame(kFrame);
        if (QuitSignals::Received()) Quit();
    }
}

}  // namespace pd

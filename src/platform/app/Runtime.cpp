#include "platform/app/Runtime.h"

#include <algorithm>
#include <chrono>

#include "platform/ads/AdsSystem.h"
#include "platform/app/InputRecorder.h"
#include "platform/app/InputScript.h"
#include "platform/app/PlatformComponents.h"
#include "platform/app/ProofRecorder.h"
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

namespace {
// Seconds since the last call, moving the mark on; none for a frame nobody times.
double Lap(std::chrono::steady_clock::time_point& mark) {
    if (mark == std::chrono::steady_clock::time_point{}) return 0;
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}
}  // namespace

Runtime::Runtime(EngineConfig config) : Engine(std::move(config)) {
    RegisterPlatformComponents(Registry());
    input_ = std::make_unique<Input>();
    device_ = std::make_unique<Device>(*this);
    audio_ = std::make_unique<AudioSystem>(*this, Config().audioDevice, Config().audioDeviceLater);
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

void Runtime::Frame(float realDelta) {
    // Only a drawn frame is broken down into where its time went: without a presenter the
    // clock reads would be a tenth of a headless frame.
    auto mark =
        presenter_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    // 1. Input: the device's and the script's arrived before the frame; the driver's now.
    const double before = Time().unscaledTime;
    // A hold covering every scene stands for the app being covered: its sound waits too.
    // Only a change of the hold touches the pause, which others may set of their own.
    if (const bool covered = HeldEverywhere(); covered != soundHeld_) {
        soundHeld_ = covered;
        Audio().Pause(covered);
    }
    bool held = false;
    if (replaying_) {
        // A recorded frame's length is game time already, and whether it was held is recorded:
        // no scale and no hold of the replay's own applies.
        GameTime& t = Time();
        t.unscaledDeltaTime = t.deltaTime = replayHeld_ ? 0.f : realDelta;
        t.unscaledTime += realDelta;
        t.time += t.deltaTime;
        ++t.frameCount;
        held = replayHeld_;
    } else {
        AdvanceClock(realDelta);
        held = FrameHeld();
    }
    if (driver_) driver_->Drive();
    if (!replaying_) ui_->RouteTouch();
    if (recorder_) recorder_->Capture(*this, before);
    if (proofRecorder_) proofRecorder_->Capture(*this);
    if (!replaying_) {
        if (ads_) ads_->DeliverAnswers();
        if (games_) games_->DeliverAnswers();
    }
    split_.input = Lap(mark);

    // 2. Physics. Starts run before any step hook of a component, and again for what
    // physics made.
    Scene& scene = GetScene();
    GameTime& time = Time();
    const uint64_t stepsBefore = time.fixedStepCount;
    scene.RunStarts();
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
    split_.steps = time.fixedStepCount - stepsBefore;
    split_.physics = Lap(mark);

    // 3. Starts and the per-frame hooks.
    scene.RunStarts();
    scene.RunUpdates(held);
    split_.update = Lap(mark);

    // 4. Waiting. Once a scene load is asked for, what the leaving scene waits on is dropped:
    // only the persistent objects' calls and routines still run.
    if (!held) {
        GetScheduler().Advance(time.deltaTime, [&scene](const Component* owner) {
            return scene.LoadPending() && !owner->Object().InPersistentTree();
        });
        Tweens().Advance(time.deltaTime);
    }
    split_.waiting = Lap(mark);

    // 5. End of frame.
    if (proofRecorder_) proofRecorder_->BeforeEndOfFrame(*this);
    scene.EndOfFrame();
    if (proofRecorder_) proofRecorder_->AfterEndOfFrame(*this, accumulator_);
    // From here until a frame of the new scene is shown, the screen shows the old one.
    if (presenter_ && presenter_->ShowsAPlayer() && scene.JustLoaded()) {
        input_->SetNewTouchesIgnored(true);
    }
    Prefs().EndFrame();
    input_->EndFrame();
    // What a script has due by now arrives between the frames, as a device's events do.
    if (script_) script_->Feed(*this);
    split_.end = Lap(mark);

    // 6. Render.
    // A scene loaded just now has not started: drawn, it would flash what its starts hide.
    if (presenter_ && !scene.JustLoaded()) {
        presenter_->Present();
        input_->SetNewTouchesIgnored(presenter_->ShowsEarlierFrame());
    }
    split_.present = Lap(mark);
}

void Runtime::SetScript(InputScript* script) {
    script_ = script;
    // What is due before the first frame.
    if (script_) script_->Feed(*this);
}

void Runtime::SetPresenter(Presenter* presenter) {
    presenter_ = presenter;
    input_->SetNewTouchesIgnored(false);  // no screen, or a new one: nothing old is shown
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

#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/app/Device.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/FileIo.h"
#include "platform/core/Settings.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefStore.h"
#include "platform/tween/Tween.h"

namespace pd {

namespace {
// A frame longer than this is a stall (a debugger, a swap-in): physics does not try to catch up.
constexpr double kMaxFrame = 0.25;
}  // namespace

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      screenWidth_(config_.screenWidth),
      screenHeight_(config_.screenHeight) {
    RegisterPlatformComponents(registry_);
    prefs_ = std::make_unique<PrefStore>(log_);
    input_ = std::make_unique<Input>();
    device_ = std::make_unique<Device>(*this);
    audio_ = std::make_unique<AudioSystem>(*this, config_.audioDevice);
    physics_ = std::make_unique<PhysicsWorld>(*this);
    scene_ = std::make_unique<Scene>(*this);
    tweens_ = std::make_unique<TweenRunner>(*scene_);
}

Engine::~Engine() {
    scene_.reset();  // components first, while physics and audio still stand
    if (prefs_) prefs_->Flush();
}

void Engine::LoadSettings() {
    auto read = [&](const std::filesystem::path& file, bool required) {
        const FileRead got = ReadRegularFile(file, kMaxSettingsBytes);
        if (got.status == FileRead::Status::Missing) {
            if (required) log_.Warning("no settings file " + EscapeForLog(file.string()));
            return Json::object();
        }
        if (got.status != FileRead::Status::Ok) {
            log_.Error("settings file " + EscapeForLog(file.string()) + ": " + got.error +
                       "; it is ignored");
            return Json::object();
        }
        return ReadSettings(got.bytes, file.string(), log_);
    };
    settings_ = read(config_.assetDir / "settings.json", true);
    if (!config_.dataDir.empty()) {
        Json local = read(config_.dataDir / "settings.json", false);
        settings_.merge_patch(local);
    }
    if (settings_.contains("physics") && settings_["physics"].is_object()) {
        const Json& p = settings_["physics"];
        if (p.contains("fixedStep") && p["fixedStep"].is_number()) {
            const float step = p["fixedStep"].get<float>();
            if (step >= 0.001f && step <= 0.1f) {
                time_.fixedDeltaTime = step;
            } else {
                log_.Error("settings: physics.fixedStep must lie in [0.001, 0.1]; kept " +
                           std::to_string(time_.fixedDeltaTime));
            }
        }
        if (p.contains("gravity") && CheckPoint(p["gravity"], 2, 2).empty()) {
            physics_->SetGravity(ReadPoint(p["gravity"]).XY());
        }
    }
}

bool Engine::Init() {
    LoadSettings();
    if (config_.dataDir.empty()) return true;
    return prefs_->Open(config_.dataDir);
}

void Engine::ResetCounters() {
    for (auto& c : counters_) c.reset();
}

void Engine::Frame(float realDelta) {
    const double real = std::min<double>(std::max(0.f, realDelta), kMaxFrame);
    time_.unscaledDeltaTime = static_cast<float>(real);
    time_.deltaTime = static_cast<float>(real * time_.timeScale);
    time_.unscaledTime += real;
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    // By index: a system may be made during another's update (an ad's overlay brings the UI).
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EarlyUpdate();
    // Starts run before any physics hook of a component, and again for what physics made.
    scene_->RunStarts();
    accumulator_ += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    while (accumulator_ + 1e-9 >= step) {
        accumulator_ -= step;
        scene_->RunFixedUpdates();
        physics_->Step(static_cast<float>(step));
        ++time_.fixedStepCount;
    }
    scene_->RunStarts();
    scene_->RunUpdates();
    scheduler_.Advance(time_.deltaTime);
    tweens_->Advance(time_.deltaTime);
    scene_->EndOfFrame();
    prefs_->EndFrame();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->LateUpdate();
    input_->EndFrame();
    if (afterFrame) afterFrame();
}

void Engine::RunHeadless(double seconds) {
    constexpr float kFrame = 1.f / 60.f;
    // nan, negatives and numbers past uint64_t would make the conversion undefined.
    if (!(seconds > 0)) return;
    const auto frames = static_cast<uint64_t>(std::min(seconds, 1e15) * 60.0 + 0.5);
    for (uint64_t i = 0; i < frames && !quitRequested_; ++i) Frame(kFrame);
}

}  // namespace pd

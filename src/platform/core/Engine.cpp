/*
 * Keeps the state one run shares: settings, clock, random streams, holds, and the owned scene,
 * preference store and tween runner. Init reads the settings, passes them to ApplySettings and
 * only then opens the preference store. AdvanceClock moves time one frame at a time and asks
 * IsHeld whether game time may pass, while SeedSceneStream picks the match seed for a scene load.
 * Teardown goes scene, counters, preferences, in that order.
 */
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/FileIo.h"
#include "platform/core/Settings.h"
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
    prefs_ = std::make_unique<PrefStore>(log_);
    scene_ = std::make_unique<Scene>(*this);
    tweens_ = std::make_unique<TweenRunner>(*scene_);
}

Engine::~Engine() {
    DestroyScene();
    // No class-wide pointer may outlive the objects it points into.
    ResetCounters();
    // Flushed after the scene is gone, so a preference written while components are destroyed is
    // still covered.
    if (prefs_) prefs_->Flush();
}

void Engine::DestroyScene() {
    scene_.reset();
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
        // A merge patch overrides key by key: nested objects merge, arrays are replaced whole and
        // a null removes its key. The empty object that read returns for a missing file changes
        // nothing.
        settings_.merge_patch(local);
    }
    if (settings_.contains("physics") && settings_["physics"].is_object()) {
        const Json& p = settings_["physics"];
        if (p.contains("fixedStep") && p["fixedStep"].is_number()) {
            const float step = p["fixedStep"].get<float>();
            // Compared as float, so a written 0.1 still equals the upper bound; 0.5 is refused and
            // the earlier step stays.
            if (step >= 0.001f && step <= 0.1f) {
                time_.fixedDeltaTime = step;
            } else {
                log_.Error("settings: physics.fixedStep must lie in [0.001, 0.1]; kept " +
                           std::to_string(time_.fixedDeltaTime));
            }
        }
    }
}

bool Engine::Init() {
    LoadSettings();
    ApplySettings(settings_);
    if (config_.dataDir.empty()) return true;
    return prefs_->Open(config_.dataDir);
}

void Engine::ResetCounters() {
    for (auto& c : counters_) c.reset();
}

void Engine::SeedSceneStream() {
    // SplitMix64 of the run's seed and the load's number: every load of a run gets a stream of
    // its own, and the same ones again with the same seed.
    uint64_t z = config_.seed + 0x9E3779B97F4A7C15ull * ++sceneLoads_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // A requested seed serves one load only. sceneLoads_ was counted above either way, so a
    // replayed load does not shift the seeds of later ones.
    matchSeed_ = nextMatchSeed_ ? *nextMatchSeed_ : static_cast<uint32_t>(z);
    nextMatchSeed_.reset();
    matchRandom_.Seed(matchSeed_);
}

// Reasons are not counted: holding twice under one name just replaces the scope, and a single
// Release ends it.
void Engine::Hold(std::string_view reason, HoldScope scope) {
    auto it = holds_.find(reason);
    if (it == holds_.end()) {
        holds_.emplace(std::string(reason), scope);
    } else {
        it->second = scope;
    }
}

void Engine::Release(std::string_view reason) {
    if (auto it = holds_.find(reason); it != holds_.end()) holds_.erase(it);
}

bool Engine::IsHeld() const {
    // With no scene, as after DestroyScene, Match holds count for nothing and only EveryScene ones
    // apply.
    const bool popupsHold = scene_ && scene_->HoldsUnderPopups();
    for (const auto& [reason, scope] : holds_) {
        if (scope == HoldScope::EveryScene || popupsHold) return true;
    }
    return false;
}

bool Engine::HeldEverywhere() const {
    for (const auto& [reason, scope] : holds_) {
        if (scope == HoldScope::EveryScene) return true;
    }
    return false;
}

std::vector<std::string> Engine::HoldReasons() const {
    const bool popupsHold = scene_ && scene_->HoldsUnderPopups();
    std::vector<std::string> out;
    for (const auto& [reason, scope] : holds_) {
        if (scope == HoldScope::EveryScene || popupsHold) out.push_back(reason);
    }
    return out;
}

void Engine::AdvanceClock(float realDelta) {
    // Negative lengths become 0 and long ones are cut before scaling: 1.0 at time scale 0.5 gives
    // 0.25 unscaled and 0.125 of game time.
    const double real = std::min<double>(std::max(0.f, realDelta), kMaxFrame);
    frameHeld_ = IsHeld();
    time_.unscaledDeltaTime = static_cast<float>(real);
    time_.deltaTime = frameHeld_ ? 0.f : static_cast<float>(real * time_.timeScale);
    time_.unscaledTime += real;
    time_.time += time_.deltaTime;
    ++time_.frameCount;
}

}  // namespace pd

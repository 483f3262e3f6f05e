#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/time/GameTime.h"
#include "platform/time/Scheduler.h"

namespace pd {

class PrefStore;
class TweenRunner;
class PhysicsWorld;
class Input;
class AudioSystem;
class Device;
class Renderer;
class UiSystem;
class AdsSystem;
class GamesSystem;

struct EngineConfig {
    std::filesystem::path assetDir;  // where scenes/, sprites/, sounds/ and settings.json are
    std::filesystem::path dataDir;   // the player's data: preferences, submitted scores
    uint64_t seed = 1;
    bool headless = true;
    bool audioDevice = false;       // open a real sound device
    bool audioDeviceLater = false;  // only once the app calls AudioSystem::OpenDevice()
    bool offline = false;           // the network counts as unreachable at start
    std::string scene;              // where the boot goes instead of its usual next scene
    std::string buildId;            // what decides the simulation, hashed: proofs carry it
    std::string scoresUrl;          // --scores: the scores service, over settings.json's
    int screenWidth = 1080;         // the screen (or window) in pixels, portrait
    int screenHeight = 1920;
};

// Where a reason to hold the game applies. A full-screen ad or a hidden tab covers every
// scene; a popup of ours that waits for a press holds only a scene that stops under popups
// (the match), while the menus run on under it.
enum class HoldScope { EveryScene, Match };

// A class-wide field of the game, shown in state dumps; reset when its engine goes.
struct CounterInfo {
    std::string name;  // "FloorBallFree.Counter"
    std::function<Json()> get;
    std::function<void()> reset;
};

// What every component of one run reaches through its scene: the scene, the clock, the waiting
// machinery, the store, and the platform's parts. This layer only names the parts; the app
// builds them (see Runtime) and runs the frame.
class Engine {
public:
    explicit Engine(EngineConfig config);
    // Resources the engine loads: sprites/<path>.png, sounds/<path>.(wav|ogg).
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& Config() const { return config_; }
    const std::filesystem::path& AssetDir() const { return config_.assetDir; }
    const Json& Settings() const { return settings_; }

    Log& GetLog() { return log_; }
    Random& GetRandom() { return random_; }
    // The match's own chance, apart from what services and overlays draw: seeded anew as each
    // scene loads, from the run's seed and the load's number or from SeedNextScene (a replay).
    Random& MatchRandom() { return matchRandom_; }
    uint32_t MatchSeed() const { return matchSeed_; }
    void SeedNextScene(uint32_t seed) { nextMatchSeed_ = seed; }
    void SeedSceneStream();  // the scene calls it as a scene loads
    GameTime& Time() { return time_; }
    Scheduler& GetScheduler() { return scheduler_; }
    ComponentRegistry& Registry() { return registry_; }
    Scene& GetScene() { return *scene_; }
    PrefStore& Prefs() { return *prefs_; }
    TweenRunner& Tweens() { return *tweens_; }
    PhysicsWorld& Physics() { return *parts_.physics; }
    Input& GetInput() { return *parts_.input; }
    AudioSystem& Audio() { return *parts_.audio; }
    Device& GetDevice() { return *parts_.device; }
    // The UI's touch routing.
    UiSystem& Ui() { return *parts_.ui; }
    // The service clients, each made on first use (a sandbox starts a worker thread).
    virtual AdsSystem& Ads() = 0;
    virtual GamesSystem& Games() = 0;
    Renderer* GetRenderer() { return renderer_; }
    void SetRenderer(Renderer* r) { renderer_ = r; }

    // The game's view in pixels (a window may letterbox around it).
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int w, int h) {
        screenWidth_ = w;
        screenHeight_ = h;
    }
    // The UI's currently selected object.
    SceneObject* SelectedObject() const { return selected_.Get(); }
    void SetSelectedObject(SceneObject* o) { selected_ = ObjectRef::To(o); }

    // The class-wide fields of the game; all of them are reset when the engine goes.
    std::vector<CounterInfo>& Counters() { return counters_; }
    void ResetCounters();
    std::unordered_map<std::string, std::shared_ptr<const ObjectDef>>& TemplateCache() {
        return templates_;
    }

    // Holding the game: while a reason in force is set, game time does not advance (physics,
    // routines, delayed calls, tweens and the scene's own per-frame hooks stand still), whatever
    // the time scale; drawing, UI, input to the overlay and the service queues go on. Only the
    // owners of a reason set and clear it; the time scale stays the game rules' own.
    void Hold(std::string_view reason, HoldScope scope = HoldScope::EveryScene);
    void Release(std::string_view reason);
    // Whether a reason holds the current scene.
    bool IsHeld() const;
    // Whether a reason holds every scene (then the game's own sound pauses too).
    bool HeldEverywhere() const;
    // The reasons in force for the current scene, in name order.
    std::vector<std::string> HoldReasons() const;
    // Whether the running frame began held: a hold set during a frame counts from the next.
    bool FrameHeld() const { return frameHeld_; }

    // Some of the game's files may still be on their way: the browser's page brings what only
    // the match shows after the menu's first frame. The loading screen waits for them.
    void SetAssetsArriving(bool arriving) { assetsArriving_ = arriving; }
    bool AssetsArriving() const { return assetsArriving_; }

    // Reads settings.json (and the data folder's override) and opens the preference store.
    bool Init();
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

protected:
    // The platform's parts, owned by whoever assembles the engine.
    struct Parts {
        PhysicsWorld* physics = nullptr;
        Input* input = nullptr;
        AudioSystem* audio = nullptr;
        Device* device = nullptr;
        UiSystem* ui = nullptr;
    };
    void Attach(const Parts& parts) { parts_ = parts; }
    // The settings the parts read, once they are loaded.
    virtual void ApplySettings(const Json& settings) = 0;
    // Components go first, while the parts they use still stand.
    void DestroyScene();
    // The frame's clock: one frame of the given real length, scaled; none of game time while
    // the game is held.
    void AdvanceClock(float realDelta);

private:
    void LoadSettings();

    EngineConfig config_;
    Log log_;
    Random random_;
    Random matchRandom_;
    uint32_t matchSeed_ = 0;
    std::optional<uint32_t> nextMatchSeed_;
    uint64_t sceneLoads_ = 0;
    GameTime time_;
    Scheduler scheduler_;
    ComponentRegistry registry_;
    Json settings_;
    std::unordered_map<std::string, std::shared_ptr<const ObjectDef>> templates_;
    std::vector<CounterInfo> counters_;
    std::map<std::string, HoldScope, std::less<>> holds_;
    bool frameHeld_ = false;
    bool assetsArriving_ = false;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<TweenRunner> tweens_;
    std::unique_ptr<Scene> scene_;  // last: its components use everything above as they go
    Parts parts_;
    Renderer* renderer_ = nullptr;
    ObjectRef selected_;
    int screenWidth_ = 1080;
    int screenHeight_ = 1920;
    bool quitRequested_ = false;
};

}  // namespace pd

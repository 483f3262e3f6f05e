#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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

struct EngineConfig {
    std::filesystem::path assetDir;  // where scenes/, sprites/, sounds/ and settings.json are
    std::filesystem::path dataDir;   // the player's data: preferences, submitted scores
    uint64_t seed = 1;
    bool headless = true;
    bool audioDevice = false;  // open a real sound device
    bool offline = false;      // the network counts as unreachable
    int screenWidth = 1080;    // the screen (or window) in pixels, portrait
    int screenHeight = 1920;
};

// A class-wide field of the game, shown in state dumps and reset between tests.
struct CounterInfo {
    std::string name;  // "FloorBallFree.Counter"
    std::function<Json()> get;
    std::function<void()> reset;
};

// The engine of one run: the scene, the clock, the waiting machinery and the platform parts.
// Every component reaches it through its scene.
class Engine {
public:
    explicit Engine(EngineConfig config);
    // Resources the engine loads: sprites/<path>.png, sounds/<path>.(wav|ogg).
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& Config() const { return config_; }
    const std::filesystem::path& AssetDir() const { return config_.assetDir; }
    const Json& Settings() const { return settings_; }

    Log& GetLog() { return log_; }
    Random& GetRandom() { return random_; }
    GameTime& Time() { return time_; }
    Scheduler& GetScheduler() { return scheduler_; }
    ComponentRegistry& Registry() { return registry_; }
    Scene& GetScene() { return *scene_; }
    PrefStore& Prefs() { return *prefs_; }
    TweenRunner& Tweens() { return *tweens_; }
    PhysicsWorld& Physics() { return *physics_; }
    Input& GetInput() { return *input_; }
    AudioSystem& Audio() { return *audio_; }
    Device& GetDevice() { return *device_; }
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

    // Parts of the platform that act in the frame: after input, before physics (the UI's
    // touch routing), and after the frame's end.
    struct System {
        virtual ~System() = default;
        virtual void EarlyUpdate() {}
        virtual void LateUpdate() {}
    };
    void AddSystem(System* s) { systems_.push_back(s); }
    // The engine's one instance of a system, made on first use with T(Engine&).
    template <class T>
    T& GetOrAddSystem() {
        for (auto& s : ownedSystems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        }
        auto made = std::make_unique<T>(*this);
        T& ref = *made;
        systems_.push_back(made.get());
        ownedSystems_.push_back(std::move(made));
        return ref;
    }
    void RemoveSystem(System* s) { std::erase(systems_, s); }

    std::vector<CounterInfo>& Counters() { return counters_; }
    void ResetCounters();
    std::unordered_map<std::string, std::shared_ptr<const ObjectDef>>& TemplateCache() {
        return templates_;
    }

    // Reads settings.json (and the data folder's override) and opens the preference store.
    bool Init();
    // One frame of the given real length, in the frame order: input, physics, starts and
    // frame hooks, delayed calls/routines/tweens, end of frame (destroy, scene load, store).
    void Frame(float realDelta);
    // Runs until `seconds` of game time at 1/60 s a frame, or until quit is asked.
    void RunHeadless(double seconds);
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // Called for each frame, after its end: the app's renderer, scripted input, benchmarks.
    std::function<void()> afterFrame;

private:
    void LoadSettings();

    EngineConfig config_;
    Log log_;
    Random random_;
    GameTime time_;
    Scheduler scheduler_;
    ComponentRegistry registry_;
    Json settings_;
    std::unordered_map<std::string, std::shared_ptr<const ObjectDef>> templates_;
    std::vector<CounterInfo> counters_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<TweenRunner> tweens_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<std::unique_ptr<System>> ownedSystems_;
    std::unique_ptr<Scene> scene_;  // last: its components use everything above as they go
    Renderer* renderer_ = nullptr;
    std::vector<System*> systems_;
    ObjectRef selected_;
    int screenWidth_ = 1080;
    int screenHeight_ = 1920;
    double accumulator_ = 0;
    bool quitRequested_ = false;
};

// Fills the registry with the engine's own components (sprites, bodies, colliders, ...).
void RegisterPlatformComponents(ComponentRegistry& registry);

}  // namespace pd

/*
 * Times three engine paths on scenes built in code: finding an object by name, a frame over many
 * components and a frame over many tweens. Each benchmark builds its own Runtime and scene before
 * its state loop, so setup stays out of the figure.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "game/GameRegistry.h"
#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/tween/Tween.h"

namespace pd {
namespace {

// A component that does a little work every frame, as game components do.
class Ticker : public Component {
public:
    int frames = 0;
    void Update() override { ++frames; }
    static void Describe(ComponentSchema<Ticker>&) {}
};

std::unique_ptr<Runtime> MakeEngine() {
    EngineConfig config;
    config.assetDir = PADDLEDUNK_BENCH_ASSETS;
    auto engine = std::make_unique<Runtime>(config);
    engine->GetLog().SetEcho(false);
    engine->Registry().Register<Ticker>("Ticker");
    engine->Init();
    return engine;
}

void BM_FindByNameAmong1000(benchmark::State& state) {
    auto engine = MakeEngine();
    Scene& scene = engine->GetScene();
    SceneObject* parent = scene.CreateObject("Root");
    for (int i = 0; i < 1000; ++i) scene.CreateObject("Object" + std::to_string(i), parent);
    // The 778th child made under Root; building the string here keeps its construction out of the
    // timed lookup.
    const std::string wanted = "Object777";
    for (auto _ : state) benchmark::DoNotOptimize(scene.Find(wanted));
}
BENCHMARK(BM_FindByNameAmong1000);

void BM_EmptyFrameWith100Components(benchmark::State& state) {
    auto engine = MakeEngine();
    Scene& scene = engine->GetScene();
    for (int i = 0; i < 100; ++i)
        scene.CreateObject("T" + std::to_string(i))->AddComponent<Ticker>();
    // An untimed frame first, so work done only on the first frame does not count.
    engine->Frame(1.f / 60.f);
    for (auto _ : state) engine->Frame(1.f / 60.f);
}
BENCHMARK(BM_EmptyFrameWith100Components);

void BM_Frame1000Tweens(benchmark::State& state) {
    auto engine = MakeEngine();
    Scene& scene = engine->GetScene();
    for (int i = 0; i < 1000; ++i) {
        SceneObject* o = scene.CreateObject("W" + std::to_string(i));
        // One pass lasts 60 frames at this step, so the tweens must loop to outlast a longer run.
        Tween::MoveTo(*o, {1, 1, 0}, 1.f).SetEase(Ease::Linear).SetLoops(-1, Loop::Yoyo);
    }
    for (auto _ : state) engine->Frame(1.f / 60.f);
    // Read after the last timed frame: less than 1000 would mean tweens ended early.
    state.counters["tweens"] = static_cast<double>(engine->Tweens().Count());
}
BENCHMARK(BM_Frame1000Tweens);

}  // namespace
}  // namespace pd

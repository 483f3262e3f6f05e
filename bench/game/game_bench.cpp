// Whole-game figures: the autoplayed match frame by frame, with and without drawing, against a
// bare Box2D world, and how the frame grows with objects and with lost balls. Each benchmark
// runs once and reports its own statistics as counters; bench/run.sh puts them in the table.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/GameRegistry.h"
#include "match/BallGenerate.h"
#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/RectTransform.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Sprite.h"

namespace pd {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.f / 60.f;

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// A fresh folder for the player's data, gone with the run.
class DataDir {
public:
    DataDir() {
        char name[] = "/tmp/pd_bench_XXXXXX";
        if (mkdtemp(name)) path_ = name;
    }
    ~DataDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The match as `paddledunk --headless --autoplay --scene GamePlay` sets it up.
struct Match {
    DataDir data;
    std::unique_ptr<Runtime> engine;

    explicit Match(uint64_t seed = 1) {
        EngineConfig config;
        config.assetDir = PADDLEDUNK_BENCH_ASSETS;
        config.dataDir = data.Path();
        config.seed = seed;
        config.scene = "GamePlay";  // the match player, not the whole-game one
        engine = std::make_unique<Runtime>(config);
        engine->GetLog().SetEcho(false);
        RegisterGame(*engine);
        StartAutoplay(*engine);
        engine->Init();
        engine->GetScene().LoadScene("GamePlay");
        engine->GetScene().EndOfFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(kFrame);
    }
};

struct Stats {
    double median = 0, p99 = 0, max = 0, mean = 0;
};

Stats Summarise(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(v.size() * 0.99)) - 1)];
    s.max = v.back();
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / static_cast<double>(v.size());
    return s;
}

void Report(benchmark::State& state, const Stats& s, const char* unit) {
    state.counters[std::string("median_") + unit] = s.median;
    state.counters[std::string("p99_") + unit] = s.p99;
    state.counters[std::string("max_") + unit] = s.max;
    state.counters[std::string("mean_") + unit] = s.mean;
}

// Each frame of ten minutes of autoplayed match, timed on its own.
void BM_MatchFrame(benchmark::State& state) {
    for (auto _ : state) {
        Match m;
        m.Frames(60);  // the first second makes templates and the first ball
        std::vector<double> times;
        const int frames = 60 * 600;
        times.reserve(frames);
        for (int i = 0; i < frames; ++i) {
            const auto t0 = Clock::now();
            m.engine->Frame(kFrame);
            times.push_back(Micros(Clock::now() - t0));
        }
        Report(state, Summarise(std::move(times)), "us");
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_MatchFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// How much of ten minutes of autoplayed play a player sees no ball: the ball in flight off the
// screen, and no ball of the round in view at all, as shares of the frames the round runs.
void BM_BallInView(benchmark::State& state) {
    for (auto _ : state) {
        Match m(static_cast<uint64_t>(state.range(0)));
        m.Frames(60);
        uint64_t playing = 0, offScreen = 0, noneInView = 0;
        const float w = static_cast<float>(m.engine->ScreenWidth());
        const float h = static_cast<float>(m.engine->ScreenHeight());
        for (int i = 0; i < 60 * 600; ++i) {
            m.engine->Frame(kFrame);
            Scene& scene = m.engine->GetScene();
            SceneObject* launcher = scene.Find("BallGenerate");
            auto* gen = launcher ? launcher->GetComponent<BallGenerate>() : nullptr;
            const Camera* camera = Camera::Main(scene);
            if (!gen || !gen->IsEnabled() || !camera) continue;
            ++playing;
            auto inView = [&](const SceneObject& o) {
                const Vec3 p = camera->WorldToScreen(o.Position());
                return p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h;
            };
            bool anyInView = false;
            for (SceneObject* ball : launcher->Children()) {
                if (!ball->CompareTag("Ball")) continue;
                if (inView(*ball)) {
                    anyInView = true;
                } else {
                    ++offScreen;
                    break;
                }
            }
            if (!anyInView) ++noneInView;
        }
        const double frames = static_cast<double>(std::max<uint64_t>(playing, 1));
        state.counters["off_screen_pct"] = 100.0 * static_cast<double>(offScreen) / frames;
        state.counters["no_ball_in_view_pct"] = 100.0 * static_cast<double>(noneInView) / frames;
        state.counters["playing_s"] = static_cast<double>(playing) / 60.0;
    }
}
BENCHMARK(BM_BallInView)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same kind of world in Box2D alone: one bullet ball, a kinematic paddle that follows it,
// the floor, gutters and basket rims as static shapes, and the sensors of the baskets, the
// floor and a few stars. The paddle throws the ball up as the game's bounce does.
class BareMatch : public b2ContactListener {
public:
    explicit BareMatch(b2Vec2 gravity) : world_(gravity) {
        world_.SetContactListener(this);
        b2BodyDef ballDef;
        ballDef.type = b2_dynamicBody;
        ballDef.bullet = true;
        ballDef.position.Set(-3.5f, 5.f);
        ball_ = world_.CreateBody(&ballDef);
        b2CircleShape circle;
        circle.m_radius = 0.35f;
        Fixture(ball_, circle, false, 0.45f, 0.2f);
        ball_->SetLinearVelocity({3.f, 2.f});

        b2BodyDef paddleDef;
        paddleDef.type = b2_kinematicBody;
        paddleDef.position.Set(0, kPaddleY);
        paddle_ = world_.CreateBody(&paddleDef);
        Box(paddle_, 2.4f, 0.36f, {0, 0}, false, 0.3f);

        b2Body* floor = Static({0, -7.3f});
        Box(floor, 9.4f, 0.6f, {0, 0}, false, 0);
        Box(floor, 9.f, 2.8f, {0, 1.7f}, true, 0);
        for (float side : {-1.f, 1.f}) {
            b2Body* gutter = Static({4.7f * side, -7.f});
            const b2Vec2 g[] = {{0, 0.2f}, {0, -0.4f}, {2.f * side, -1.4f}, {2.f * side, -0.8f}};
            b2PolygonShape gutterShape;
            gutterShape.Set(g, 4);
            Fixture(gutter, gutterShape, false, 0, 0);
            b2Body* basket = Static({-4.25f * side, 0.98f});
            const b2Vec2 b[] = {{-0.69f * side, -0.24f},
                                {-0.69f * side, 0.73f},
                                {-0.85f * side, 0.45f},
                                {-0.85f * side, -0.24f}};
            b2PolygonShape board;
            board.Set(b, 4);
            Fixture(basket, board, false, 0.3f, 0);
            b2CircleShape rim;
            rim.m_radius = 0.06f;
            rim.m_p.Set(0.83f * side, 0.22f);
            Fixture(basket, rim, false, 0.4f, 0);
            Box(Static({-4.16f * side, 1.03f}), 0.7f, 0.2f, {0, 0}, true, 0);
        }
        for (b2Vec2 at : {b2Vec2(-1.5f, 2.f), b2Vec2(0, 3.f), b2Vec2(1.5f, 2.f)}) {
            b2CircleShape star;
            star.m_radius = 0.09f;
            Fixture(Static(at), star, true, 0, 0);
        }
    }

    void Step(float dt) {
        // Steer the paddle under the ball, with the speed a finger allows.
        const float dx =
            std::clamp(ball_->GetPosition().x - paddle_->GetPosition().x, -14.f * dt, 14.f * dt);
        paddle_->SetLinearVelocity({dx / dt, 0});
        world_.Step(dt, 8, 3);
        if (bounced_) {
            bounced_ = false;
            const float off = ball_->GetPosition().x - paddle_->GetPosition().x;
            ball_->SetLinearVelocity(
                {-off * 2.f + (ball_->GetPosition().x > 0 ? -2.f : 2.f), 8.8f});
        }
        if (ball_->GetPosition().y < -6.f) {
            ball_->SetTransform({-3.5f, 5.f}, 0);
            ball_->SetLinearVelocity({3.f, 2.f});
        }
    }
    void BeginContact(b2Contact* contact) override {
        const b2Body* a = contact->GetFixtureA()->GetBody();
        const b2Body* b = contact->GetFixtureB()->GetBody();
        if ((a == paddle_ && b == ball_) || (a == ball_ && b == paddle_)) bounced_ = true;
    }

private:
    static constexpr float kPaddleY = -3.29f;
    b2Body* Static(b2Vec2 at) {
        b2BodyDef def;
        def.position = at;
        return world_.CreateBody(&def);
    }
    static void Fixture(b2Body* body, const b2Shape& shape, bool sensor, float restitution,
                        float friction) {
        b2FixtureDef def;
        def.shape = &shape;
        def.isSensor = sensor;
        def.restitution = restitution;
        def.friction = friction;
        def.density = 1.f;
        body->CreateFixture(&def);
    }
    static void Box(b2Body* body, float w, float h, b2Vec2 offset, bool sensor, float restitution) {
        b2PolygonShape shape;
        shape.SetAsBox(w / 2, h / 2, offset, 0);
        Fixture(body, shape, sensor, restitution, 0);
    }

    b2World world_;
    b2Body* ball_ = nullptr;
    b2Body* paddle_ = nullptr;
    bool bounced_ = false;
};

// Game seconds a wall second, the engine's whole match against Box2D alone, over the same game
// time at the same fixed step and gravity. The two take turns, five times each in one run, and
// the median of the five ratios is reported, so a busy moment of the machine weighs on one pair.
void BM_EngineOverBareBox2D(benchmark::State& state) {
    constexpr double kGameSeconds = 600;
    constexpr int kPairs = 5;
    for (auto _ : state) {
        std::vector<double> ratios, engineWalls, bareWalls;
        uint64_t steps = 0;
        for (int pair = 0; pair < kPairs; ++pair) {
            Match m;
            const auto t0 = Clock::now();
            m.engine->RunHeadless(kGameSeconds);
            const double engineWall = Micros(Clock::now() - t0) * 1e-6;
            steps = m.engine->Time().fixedStepCount;
            const float step = m.engine->Time().fixedDeltaTime;

            const Vec2 g = m.engine->Physics().Gravity();
            BareMatch bare({g.x, g.y});
            const auto t1 = Clock::now();
            for (uint64_t i = 0; i < steps; ++i) bare.Step(step);
            const double bareWall = Micros(Clock::now() - t1) * 1e-6;
            ratios.push_back(engineWall / bareWall);
            engineWalls.push_back(engineWall);
            bareWalls.push_back(bareWall);
        }
        state.counters["engine_x"] = kGameSeconds / Summarise(engineWalls).median;
        state.counters["bare_x"] = kGameSeconds / Summarise(bareWalls).median;
        state.counters["ratio"] = Summarise(ratios).median;
        state.counters["ratio_max"] = Summarise(ratios).max;
        state.counters["steps"] = static_cast<double>(steps);
    }
}
BENCHMARK(BM_EngineOverBareBox2D)->Iterations(1)->Unit(benchmark::kMillisecond);

// The match drawn at 1080x1920 by SDL's software renderer into a surface: the frame's update
// and its drawing, flushed, as one cost.
void BM_RenderedMatchFrame(benchmark::State& state) {
    for (auto _ : state) {
        Match m;
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        auto renderer = std::make_unique<SdlRenderer>(sdl, m.engine->AssetDir());
        m.engine->SetRenderer(renderer.get());
        const auto draw = [&] {
            m.engine->Frame(kFrame);
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
            SDL_RenderClear(sdl);
            renderer->Render(*m.engine);
            SDL_RenderFlush(sdl);
        };
        for (int i = 0; i < 60; ++i) draw();  // textures and text made before timing
        std::vector<double> times;
        const int frames = 60 * 30;
        for (int i = 0; i < frames; ++i) {
            const auto t0 = Clock::now();
            draw();
            times.push_back(Micros(Clock::now() - t0) / 1000.0);
        }
        Report(state, Summarise(std::move(times)), "ms");
        m.engine->SetRenderer(nullptr);
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
}
BENCHMARK(BM_RenderedMatchFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

double MedianFrame(Match& m, int frames) {
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        m.engine->Frame(kFrame);
        times.push_back(Micros(Clock::now() - t0));
    }
    return Summarise(std::move(times)).median;
}

// The match with N more objects, each a sprite as the court's decorations are; the frame's
// cost per object is what the scene's walk over its components adds.
void BM_FrameWithObjects(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Match m;
        Scene& scene = m.engine->GetScene();
        SceneObject* root = scene.CreateObject("Extras");
        for (int i = 0; i < n; ++i) {
            SceneObject* o = scene.CreateObject("Extra" + std::to_string(i), root);
            o->SetPosition({-4.f + 8.f * static_cast<float>(i % 100) / 100.f,
                            -2.f + 0.01f * static_cast<float>(i / 100), 0});
            o->AddComponent<Sprite>()->SetSprite("Gameplay/Star");
        }
        m.Frames(120);
        state.counters["median_us"] = MedianFrame(m, 60 * 60);
        state.counters["objects"] = n;
    }
}
BENCHMARK(BM_FrameWithObjects)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The match with N lost balls at rest on the floor, as the floor leaves them: untagged and
// out of play, their bodies still in the world.
void BM_FrameWithLostBalls(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Match m;
        Scene& scene = m.engine->GetScene();
        SceneObject* launcherObject = scene.Find("BallGenerate");
        auto* launcher = launcherObject ? launcherObject->GetComponent<BallGenerate>() : nullptr;
        if (!launcher || launcher->Ball.empty()) {
            state.SkipWithError("no ball template in GamePlay");
            return;
        }
        for (int i = 0; i < n; ++i) {
            // Rows of eleven along the floor, stacked as they would pile up.
            const float x = -3.8f + 0.72f * static_cast<float>(i % 11);
            const float y = -6.6f + 0.72f * static_cast<float>(i / 11);
            SceneObject* ball = scene.Instantiate(launcher->Ball[0], {x, y, 0});
            ball->SetTag("Untagged");
        }
        m.Frames(180);  // let the pile settle
        state.counters["median_us"] = MedianFrame(m, 60 * 60);
        state.counters["balls"] = n;
    }
}
BENCHMARK(BM_FrameWithLostBalls)
    ->Arg(0)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The game from a normal start with the whole-game player, drawn at 1080x1920 by the software
// renderer whenever a scene change is near: the longest frame (update and drawing) from a load
// being asked for to a second after the new scene arrived, for each kind of change.
void BM_SceneChangeFrames(benchmark::State& state) {
    for (auto _ : state) {
        DataDir data;
        EngineConfig config;
        config.assetDir = PADDLEDUNK_BENCH_ASSETS;
        config.dataDir = data.Path();
        config.seed = 1;
        Runtime engine(config);
        engine.GetLog().SetEcho(false);
        engine.GetLog().SetKeep(false);
        RegisterGame(engine);
        StartAutoplay(engine);
        engine.Init();
        engine.GetScene().LoadScene("Boot");
        engine.GetScene().EndOfFrame();
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        auto renderer = std::make_unique<SdlRenderer>(sdl, engine.AssetDir());
        engine.SetRenderer(renderer.get());
        std::map<std::string, double> longest;  // "MainMenu_to_LoadingScene": ms
        std::string from = engine.GetScene().Name(), change;
        int near = 0;
        int changes = 0;
        for (int frame = 0; frame < 60 * 1800 && changes < 12; ++frame) {
            const bool draw = near > 0 || engine.GetScene().LoadPending() || frame % 60 == 0;
            const auto t0 = Clock::now();
            engine.Frame(kFrame);
            if (draw) {
                SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
                SDL_RenderClear(sdl);
                renderer->Render(engine);
                SDL_RenderFlush(sdl);
            }
            const double ms = Micros(Clock::now() - t0) / 1000.0;
            const std::string now = engine.GetScene().Name();
            if (now != from) {
                change = from + "_to_" + now;
                from = now;
                near = 60;
                ++changes;
            }
            if (!change.empty() && (near > 0 || engine.GetScene().LoadPending())) {
                longest[change] = std::max(longest[change], ms);
            }
            if (near > 0) --near;
        }
        double worst = 0;
        for (const auto& [name, ms] : longest) {
            state.counters["ms_" + name] = ms;
            if (name.find("Boot") == std::string::npos) worst = std::max(worst, ms);
        }
        state.counters["worst_ms"] = worst;
        state.counters["changes"] = changes;
        engine.SetRenderer(nullptr);
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
}
BENCHMARK(BM_SceneChangeFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// The menu with the shop open on one tab, drawn at 1080x1920 by the software renderer. The
// shop and the tab are opened by taps, as a player would.
void BM_ShopTabFrame(benchmark::State& state) {
    const char* const tabs[] = {"BallTab", "CannonTab", "PaddleTab"};
    for (auto _ : state) {
        DataDir data;
        EngineConfig config;
        config.assetDir = PADDLEDUNK_BENCH_ASSETS;
        config.dataDir = data.Path();
        Runtime engine(config);
        engine.GetLog().SetEcho(false);
        RegisterGame(engine);
        engine.Init();
        engine.Prefs().SetInt("Agreed", 1);  // no first-start popups over the shop
        engine.Prefs().SetInt("ConsentSet", 1);
        engine.Prefs().SetInt("LoggedInToLeaderBoard", 1);
        engine.GetScene().LoadScene("MainMenu");
        engine.GetScene().EndOfFrame();
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        auto renderer = std::make_unique<SdlRenderer>(sdl, engine.AssetDir());
        engine.SetRenderer(renderer.get());
        const auto draw = [&] {
            engine.Frame(kFrame);
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
            SDL_RenderClear(sdl);
            renderer->Render(engine);
            SDL_RenderFlush(sdl);
        };
        const auto tap = [&](const char* name) {
            SceneObject* o = engine.GetScene().Find(name);
            auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
            if (!rt) return false;
            engine.GetInput().Press(rt->ScreenRect().Center());
            draw();
            engine.GetInput().Release();
            for (int i = 0; i < 30; ++i) draw();
            return true;
        };
        for (int i = 0; i < 60; ++i) draw();
        if (!tap("ShopBtn") || !tap(tabs[state.range(0)])) {
            state.SkipWithError("the shop or its tab is not in the menu");
            return;
        }
        for (int i = 0; i < 60; ++i) draw();
        std::vector<double> times;
        for (int i = 0; i < 60 * 10; ++i) {
            const auto t0 = Clock::now();
            draw();
            times.push_back(Micros(Clock::now() - t0) / 1000.0);
        }
        Report(state, Summarise(std::move(times)), "ms");
        // The last frame timed, to look at: PADDLEDUNK_BENCH_SHOTS names a folder for it.
        if (const char* shots = std::getenv("PADDLEDUNK_BENCH_SHOTS")) {
            std::string error;
            const auto file =
                std::filesystem::path(shots) / (std::string(tabs[state.range(0)]) + ".png");
            if (!SaveScreenshot(sdl, file.string(), error)) state.SkipWithError(error.c_str());
        }
        engine.SetRenderer(nullptr);
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
}
BENCHMARK(BM_ShopTabFrame)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pd

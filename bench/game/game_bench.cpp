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
#include <tuple>
#include <variant>
#include <vector>

#include "game/GameRegistry.h"
#include "match/BallGenerate.h"
#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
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
    s.p99 = v[std::min(v.size() - 1,
                       static_cast<size_t>(std::ceil(static_cast<double>(v.size()) * 0.99)) - 1)];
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
// screen, and no ball of the round in view at all, as shares of the frames the round runs. How
// the balls ended goes with them: each one lost leaves the court empty until the next launch.
void BM_BallInView(benchmark::State& state) {
    for (auto _ : state) {
        Match m(static_cast<uint64_t>(state.range(0)));
        m.Frames(60);
        uint64_t playing = 0, offScreen = 0, noneInView = 0;
        int onFloor = 0, atSide = 0;
        ObjectId inFlight{};
        const float w = static_cast<float>(m.engine->ScreenWidth());
        const float h = static_cast<float>(m.engine->ScreenHeight());
        for (int i = 0; i < 60 * 600; ++i) {
            m.engine->Frame(kFrame);
            Scene& scene = m.engine->GetScene();
            SceneObject* launcher = scene.Find("BallGenerate");
            auto* gen = launcher ? launcher->GetComponent<BallGenerate>() : nullptr;
            const Camera* camera = Camera::Main(scene);
            if (!gen || !camera) continue;
            const SceneObject* ball = nullptr;
            for (const SceneObject* b : launcher->Children()) {
                if (b->CompareTag("Ball")) ball = b;
            }
            const ObjectId now = ball ? ball->Id() : ObjectId{};
            if (inFlight != ObjectId{} && now != inFlight) {
                const bool lost =
                    std::find(gen->Balls.begin(), gen->Balls.end(), inFlight) != gen->Balls.end();
                ++(lost ? onFloor : atSide);
            }
            inFlight = now;
            if (!gen->IsEnabled()) continue;
            ++playing;
            if (!ball) {
                ++noneInView;
                continue;
            }
            const Vec3 p = camera->WorldToScreen(ball->Position());
            if (!(p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h)) {
                ++offScreen;
                ++noneInView;
            }
        }
        const double frames = static_cast<double>(std::max<uint64_t>(playing, 1));
        state.counters["off_screen_pct"] = 100.0 * static_cast<double>(offScreen) / frames;
        state.counters["no_ball_in_view_pct"] = 100.0 * static_cast<double>(noneInView) / frames;
        state.counters["playing_s"] = static_cast<double>(playing) / 60.0;
        state.counters["lost_on_floor"] = onFloor;
        state.counters["out_at_side"] = atSide;
    }
}
BENCHMARK(BM_BallInView)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

// What a world costs Box2D, averaged over the times it is counted: bodies that move (awake and
// not static) and contacts whose shapes touch. Both sides count theirs, so the figures show
// whether they simulated the same world.
struct Census {
    double moving = 0, touching = 0, bodies = 0;
    uint64_t counts = 0;
    void Count(b2World& world) {
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            if (b->IsAwake() && b->GetType() != b2_staticBody) ++moving;
        }
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            if (c->IsTouching()) ++touching;
        }
        bodies += world.GetBodyCount();
        ++counts;
    }
    void Report(benchmark::State& state, const std::string& side) const {
        const double n = static_cast<double>(std::max<uint64_t>(counts, 1));
        state.counters[side + "_moving"] = moving / n;
        state.counters[side + "_touching"] = touching / n;
        state.counters[side + "_bodies"] = bodies / n;
    }
};

// What the engine's world holds and when, written down from an untimed run of the match, so the
// bare side can simulate the same world: the bodies with their shapes, made and destroyed at the
// same steps (cannon balls, lost balls left on the floor until the restart, stars), static
// bodies moved or switched where the game moved or switched them, and continuous collision
// switched where the game switched it (a lost ball has none).
class WorldLog {
public:
    struct Shape {
        std::variant<b2CircleShape, b2PolygonShape> shape;
        bool sensor = false;
        float friction = 0, restitution = 0, density = 0;
    };
    struct Event {
        enum Kind { Made, Gone, Moved, Switched, Bullet } kind;
        uint64_t step = 0;  // applied before this step
        size_t body = 0;    // index into bodies()
        b2Vec2 at;
        bool enabled = true;  // Switched: on or off; Bullet: continuous collision or not
    };
    struct BodyCopy {
        b2BodyDef def;
        std::vector<Shape> shapes;
    };

    // Plays the match as the timed run does, noting the world after every frame.
    bool Record(Match& m, double seconds) {
        b2World& world = m.engine->Physics().B2();
        Note(world, 0);
        const auto frames = static_cast<uint64_t>(seconds * 60.0 + 0.5);
        for (uint64_t i = 0; i < frames; ++i) {
            m.engine->Frame(kFrame);
            if (!Note(world, m.engine->Time().fixedStepCount)) return false;
            census_.Count(world);
        }
        steps_ = m.engine->Time().fixedStepCount;
        return true;
    }

    const std::vector<BodyCopy>& Bodies() const { return bodies_; }
    const std::vector<Event>& Events() const { return events_; }
    uint64_t Steps() const { return steps_; }
    const Census& Counted() const { return census_; }  // after every frame

private:
    // A b2Body is known by its address and the object it belongs to: an address Box2D reuses for
    // a body of another object is another body.
    struct Key {
        const b2Body* body;
        ObjectId object;
        bool operator<(const Key& o) const {
            return std::tie(body, object.index, object.generation) <
                   std::tie(o.body, o.object.index, o.object.generation);
        }
    };
    struct Seen {
        size_t index;
        b2Vec2 at;
        bool enabled;
        bool bullet;
    };

    static ObjectId Owner(b2Body& b) {
        if (auto* body = reinterpret_cast<Body*>(b.GetUserData().pointer)) {
            return body->Object().Id();
        }
        b2Fixture* f = b.GetFixtureList();
        auto* collider = f ? reinterpret_cast<Collider*>(f->GetUserData().pointer) : nullptr;
        return collider ? collider->Object().Id() : ObjectId{};
    }

    bool Note(b2World& world, uint64_t step) {
        std::map<Key, Seen> now;
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            const Key key{b, Owner(*b)};
            auto was = seen_.find(key);
            Seen s{was == seen_.end() ? bodies_.size() : was->second.index, b->GetPosition(),
                   b->IsEnabled(), b->IsBullet()};
            if (was == seen_.end()) {
                if (!Copy(*b)) return false;
                events_.push_back({Event::Made, step, s.index, s.at, s.enabled});
            } else if (b->GetType() == b2_staticBody && !(s.at == was->second.at)) {
                events_.push_back({Event::Moved, step, s.index, s.at, s.enabled});
            }
            if (was != seen_.end() && s.enabled != was->second.enabled) {
                events_.push_back({Event::Switched, step, s.index, s.at, s.enabled});
            }
            if (was != seen_.end() && s.bullet != was->second.bullet) {
                events_.push_back({Event::Bullet, step, s.index, s.at, s.bullet});
            }
            now.emplace(key, s);
        }
        for (const auto& [key, s] : seen_) {
            if (!now.count(key)) events_.push_back({Event::Gone, step, s.index, {}, false});
        }
        seen_ = std::move(now);
        return true;
    }

    bool Copy(const b2Body& b) {
        BodyCopy copy;
        copy.def.type = b.GetType();
        copy.def.position = b.GetPosition();
        copy.def.angle = b.GetAngle();
        copy.def.linearVelocity = b.GetLinearVelocity();
        copy.def.linearDamping = b.GetLinearDamping();
        copy.def.gravityScale = b.GetGravityScale();
        copy.def.fixedRotation = b.IsFixedRotation();
        copy.def.bullet = b.IsBullet();
        copy.def.enabled = b.IsEnabled();
        for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) {
            Shape s;
            if (const auto* circle = dynamic_cast<const b2CircleShape*>(f->GetShape())) {
                s.shape = *circle;
            } else if (const auto* polygon = dynamic_cast<const b2PolygonShape*>(f->GetShape())) {
                s.shape = *polygon;
            } else {
                return false;  // no edges or chains in the match
            }
            s.sensor = f->IsSensor();
            s.friction = f->GetFriction();
            s.restitution = f->GetRestitution();
            s.density = f->GetDensity();
            copy.shapes.push_back(s);
        }
        bodies_.push_back(std::move(copy));
        return true;
    }

    std::map<Key, Seen> seen_;
    std::vector<BodyCopy> bodies_;
    std::vector<Event> events_;
    uint64_t steps_ = 0;
    Census census_;
};

// The engine's world in Box2D alone, its bodies made, moved and destroyed as the log says. The
// newest dynamic body is the ball in flight, kept in play until the next one comes as the
// engine's is: a kinematic paddle meets it with the speed a finger allows and throws whatever
// ball it meets up as the game's bounce does, and a miss is served again.
class BareMatch : public b2ContactListener {
public:
    BareMatch(b2Vec2 gravity, const WorldLog& log)
        : log_(log), world_(gravity), made_(log.Bodies().size(), nullptr) {
        world_.SetContactListener(this);
    }

    void Run(uint64_t steps, float dt, Census* census = nullptr) {
        const auto& events = log_.Events();
        size_t next = 0;
        for (uint64_t i = 0; i < steps; ++i) {
            for (; next < events.size() && events[next].step <= i; ++next) Apply(events[next]);
            Step(dt);
            if (census) census->Count(world_);
        }
    }

private:
    void Apply(const WorldLog::Event& e) {
        b2Body*& body = made_[e.body];
        switch (e.kind) {
            case WorldLog::Event::Made: {
                const WorldLog::BodyCopy& copy = log_.Bodies()[e.body];
                body = world_.CreateBody(&copy.def);
                for (const WorldLog::Shape& s : copy.shapes) {
                    b2FixtureDef def;
                    def.shape = std::visit([](const b2Shape& shape) { return &shape; }, s.shape);
                    def.isSensor = s.sensor;
                    def.friction = s.friction;
                    def.restitution = s.restitution;
                    def.density = s.density;
                    body->CreateFixture(&def);
                }
                if (copy.def.type == b2_kinematicBody) paddle_ = body;
                if (copy.def.type == b2_dynamicBody) {
                    balls_.push_back({body, e.body});
                }
                break;
            }
            case WorldLog::Event::Gone:
                if (body == paddle_) paddle_ = nullptr;
                if (body == bounced_) bounced_ = nullptr;
                std::erase_if(balls_, [body](const Ball& b) { return b.body == body; });
                world_.DestroyBody(body);
                body = nullptr;
                break;
            case WorldLog::Event::Moved:
                body->SetTransform(e.at, body->GetAngle());
                break;
            case WorldLog::Event::Switched:
                body->SetEnabled(e.enabled);
                break;
            case WorldLog::Event::Bullet:
                body->SetBullet(e.enabled);
                break;
        }
    }

    void Step(float dt) {
        // The player meets the ball in flight where it comes down, at the band of the paddle
        // that sends it nearest a basket, and stands still while no ball is in flight, so the
        // paddle rests (and sleeps) as the game's does.
        b2Body* ball = balls_.empty() ? nullptr : balls_.back().body;
        const float g = world_.GetGravity().y;
        if (paddle_) {
            float dx = 0;
            if (ball && ball->IsAwake()) {
                const b2Vec2 p = ball->GetPosition(), v = ball->GetLinearVelocity();
                const float contactY = paddle_->GetPosition().y + kContactAbove;
                const float t = LaterTime(p.y, v.y, g, contactY);
                float target = p.x;
                if (t > 0 && p.y >= contactY) {
                    const float landing = p.x + v.x * t;
                    target = landing + Aim(landing, contactY, g, dt);
                }
                // The paddle's reach, as the game's controller clamps it.
                target = std::clamp(target, -kReach, kReach);
                dx = std::clamp(target - paddle_->GetPosition().x, -14.f * dt, 14.f * dt);
            }
            // A finger does not chase the last hundredth of a unit.
            paddle_->SetLinearVelocity({std::fabs(dx) > 0.01f ? dx / dt : 0.f, 0});
        }
        world_.Step(dt, 8, 3);
        if (bounced_ && paddle_) {
            // The game's bounce: a sideways speed by the band of the paddle that was struck.
            const float d = paddle_->GetPosition().x - bounced_->GetPosition().x;
            bounced_->SetLinearVelocity({Band(d) * dt, kJump});
        }
        bounced_ = nullptr;
        // The newest ball is in play for as long as the engine's is: missed here, it is served
        // again from where the engine's came, so a better player there keeps no more in flight.
        if (ball && paddle_ && ball->GetPosition().y < paddle_->GetPosition().y - 1.5f) {
            const b2BodyDef& served = log_.Bodies()[balls_.back().made].def;
            ball->SetTransform(served.position, served.angle);
            ball->SetLinearVelocity(served.linearVelocity);
            ball->SetAwake(true);
        }
        // A ball out at the side is parked asleep, as the game removes it, until its copy goes.
        for (const auto& [b, made] : balls_) {
            if (b->IsAwake() && b->GetPosition().y < -9.f) {
                b->SetLinearVelocity({0, 0});
                b->SetAwake(false);
            }
        }
    }

    static constexpr float kJump = 8.8f, kReach = 3.28f, kContactAbove = 0.53f;
    static constexpr float kBasketX[] = {-4.16f, 4.16f}, kBasketY = 1.03f;
    static float Band(float d) {
        const float a = std::fabs(d), sign = d < 0 ? 1.f : -1.f;
        if (a <= 0.2f) return 0;
        return sign * (a < 0.5f ? 20.f : a < 1.f ? 40.f : a < 1.205f ? 50.f : 0.f);
    }
    // The later time a body at y0 rising at vy is at y, under g < 0; negative if never.
    static float LaterTime(float y0, float vy, float g, float y) {
        const float d = vy * vy - 2.f * g * (y0 - y);
        return d >= 0 && g < 0 ? (-vy - std::sqrt(d)) / g : -1.f;
    }
    // The paddle's offset from the landing point that sends the ball nearest a basket.
    static float Aim(float landing, float contactY, float g, float dt) {
        float best = 0, bestMiss = 1e9f;
        for (float offset : {-1.1f, -0.75f, -0.35f, 0.35f, 0.75f, 1.1f}) {
            const float vx = Band(offset) * dt;
            for (float basketX : kBasketX) {
                const float t = LaterTime(contactY, kJump, g, kBasketY);
                const float miss = std::fabs(landing + vx * t - basketX);
                if (t > 0 && miss < bestMiss) best = offset, bestMiss = miss;
            }
        }
        return best;
    }

    void BeginContact(b2Contact* contact) override {
        b2Body* a = contact->GetFixtureA()->GetBody();
        b2Body* b = contact->GetFixtureB()->GetBody();
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) return;
        if (a == paddle_ && b->GetType() == b2_dynamicBody) bounced_ = b;
        if (b == paddle_ && a->GetType() == b2_dynamicBody) bounced_ = a;
    }

    const WorldLog& log_;
    b2World world_;
    std::vector<b2Body*> made_;
    struct Ball {
        b2Body* body;
        size_t made;  // index into the log's bodies
    };
    std::vector<Ball> balls_;  // dynamic bodies alive, oldest first
    b2Body* paddle_ = nullptr;
    b2Body* bounced_ = nullptr;
};

// Game seconds a wall second, the engine's whole match against Box2D alone, over the same game
// time at the same fixed step and gravity, in the same world (see WorldLog). The two take turns,
// eleven times each in one run, and the median of the eleven ratios is reported, so a busy moment
// of the machine weighs on one pair and a busy machine on few.
void BM_EngineOverBareBox2D(benchmark::State& state) {
    constexpr double kGameSeconds = 600;
    constexpr int kPairs = 11;
    for (auto _ : state) {
        WorldLog log;
        Vec2 gravity;
        float step = 0;
        {
            Match m;
            if (!log.Record(m, kGameSeconds)) {
                state.SkipWithError("a shape the bare world cannot copy");
                return;
            }
            gravity = m.engine->Physics().Gravity();
            step = m.engine->Time().fixedDeltaTime;
        }
        Census bareCensus;
        BareMatch({gravity.x, gravity.y}, log).Run(log.Steps(), step, &bareCensus);

        std::vector<double> ratios, engineWalls, bareWalls;
        for (int pair = 0; pair < kPairs; ++pair) {
            Match m;
            const auto t0 = Clock::now();
            m.engine->RunHeadless(kGameSeconds);
            const double engineWall = Micros(Clock::now() - t0) * 1e-6;
            if (m.engine->Time().fixedStepCount != log.Steps()) {
                state.SkipWithError("the timed run took other steps than the recorded one");
                return;
            }
            BareMatch bare({gravity.x, gravity.y}, log);
            const auto t1 = Clock::now();
            bare.Run(log.Steps(), step);
            const double bareWall = Micros(Clock::now() - t1) * 1e-6;
            ratios.push_back(engineWall / bareWall);
            engineWalls.push_back(engineWall);
            bareWalls.push_back(bareWall);
        }
        state.counters["engine_x"] = kGameSeconds / Summarise(engineWalls).median;
        state.counters["bare_x"] = kGameSeconds / Summarise(bareWalls).median;
        state.counters["ratio"] = Summarise(ratios).median;
        state.counters["ratio_max"] = Summarise(ratios).max;
        state.counters["steps"] = static_cast<double>(log.Steps());
        state.counters["bodies_made"] = static_cast<double>(log.Bodies().size());
        log.Counted().Report(state, "engine");
        bareCensus.Report(state, "bare");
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

// The match with N lost balls at rest on the floor, as the floor leaves them: untagged, out of
// play and without continuous collision, their bodies still in the world.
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
            if (auto* body = ball->GetComponent<Body>()) body->SetBullet(false);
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
// renderer whenever a scene change is near: the longest frame (update and drawing) from the one
// that loads a scene through the new scene's first ten, when its pictures settle, for each kind
// of change (as the windowed game logs them with --frame-timing). Later frames are the scene's
// own: the player opening the shop a second after the menu came back is the shop's figure.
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
        renderer->SetHoldNewScenes(true);  // as the app's window does
        engine.SetRenderer(renderer.get());
        std::map<std::string, double> longest;  // "MainMenu_to_LoadingScene": ms
        std::string from = engine.GetScene().Name(), change;
        int near = 0;
        int changes = 0;
        for (int frame = 0; frame < 60 * 1800 && changes < 12; ++frame) {
            // The menu and the loading screen are drawn throughout, as a player sees them: the
            // next scene's pictures become textures over their frames, and a picture gets its
            // copy at a size only after frames in a row. The long match is drawn now and then.
            const bool draw = near > 0 || engine.GetScene().LoadPending() || frame % 60 == 0 ||
                              engine.GetScene().Name() != "GamePlay";
            const auto t0 = Clock::now();
            engine.Frame(kFrame);
            // As the app does: a scene loaded at this frame's end is drawn once it has started.
            if (draw && !engine.GetScene().JustLoaded()) {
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
                near = 11;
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

/*
 * Times one 0.02 s physics step of the same small match run two ways, through the engine and
 * through Box2D alone. EngineMatch loads the match from JSON text and BareMatch builds the
 * matching bodies by hand, so a new size or position in one has to be made in the other too, or
 * the two stop being comparable. Both ask PaddleTarget where the paddle goes and keep their own
 * step count, so equal counts mean equal targets. Three benchmarks time one side each; the last
 * runs both in alternate chunks and reports the ratio.
 */
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsWorld.h"

namespace pd {
namespace {

// Shared by the engine's fixed step, the length of its frame and the bare world's step; BareMatch
// also divides by it to get the paddle's velocity. With different values the two sides would not
// advance by the same simulated time.
constexpr float kStep = 0.02f;
// Has to equal the paddle's y in kMatch, or the first move would also lift or lower it.
constexpr float kPaddleY = -3.29f;

// Where the paddle is sent on step n: a finger sweeping to and fro.
float PaddleTarget(int n) {
    // A full sweep takes 2 pi / 0.05, about 126 steps or 2.5 s of simulated time. The largest move
    // in one step is about 3 * 0.05 = 0.15.
    return 3.f * std::sin(0.05f * static_cast<float>(n));
}

// A match as physics sees it: a ball, the paddle, two baskets, the floor trigger, three stars
// and the walls. A bouncy ground under the floor trigger keeps the ball in play for ever.
const char* kMatch = R"({"scene": "Bench", "objects": [
  {"name": "Ball", "tag": "Ball", "position": [0.3, 3], "components": {
    "Body": {"type": "dynamic", "velocity": [3, -1]},
    "CircleCollider": {"radius": 0.25, "bounciness": 0.8}}},
  {"name": "Paddle", "position": [0, -3.29], "components": {
    "Body": {"type": "kinematic"}, "BoxCollider": {"size": [2.4, 0.3]}}},
  {"name": "DunksCount1", "tag": "Dunks", "position": [-3, 1], "components": {
    "BoxCollider": {"size": [1, 0.4], "isTrigger": true}}},
  {"name": "DunksCount2", "tag": "Dunks", "position": [3, 1], "components": {
    "BoxCollider": {"size": [1, 0.4], "isTrigger": true}}},
  {"name": "Floor", "position": [0, -4.5], "components": {
    "BoxCollider": {"size": [10, 0.5], "isTrigger": true}}},
  {"name": "Star1", "tag": "Star", "position": [-1.5, 0.5], "components": {"PolygonCollider": {
    "isTrigger": true, "points": [[0, 0.4], [0.38, 0.12], [0.24, -0.32], [-0.24, -0.32], [-0.38, 0.12]]}}},
  {"name": "Star2", "tag": "Star", "position": [0, 2], "components": {"PolygonCollider": {
    "isTrigger": true, "points": [[0, 0.4], [0.38, 0.12], [0.24, -0.32], [-0.24, -0.32], [-0.38, 0.12]]}}},
  {"name": "Star3", "tag": "Star", "position": [1.5, 0.5], "components": {"PolygonCollider": {
    "isTrigger": true, "points": [[0, 0.4], [0.38, 0.12], [0.24, -0.32], [-0.24, -0.32], [-0.38, 0.12]]}}},
  {"name": "WallLeft", "position": [-4.2, 0], "components": {
    "BoxCollider": {"size": [0.4, 20], "bounciness": 1}}},
  {"name": "WallRight", "position": [4.2, 0], "components": {
    "BoxCollider": {"size": [0.4, 20], "bounciness": 1}}},
  {"name": "Ceiling", "position": [0, 7], "components": {
    "BoxCollider": {"size": [9, 0.4], "bounciness": 1}}},
  {"name": "Ground", "position": [0, -5], "components": {
    "BoxCollider": {"size": [9, 0.4], "bounciness": 1}}}]})";

class EngineMatch {
public:
    EngineMatch() {
        EngineConfig config;
        config.assetDir = PADDLEDUNK_BENCH_ASSETS;
        engine_ = std::make_unique<Runtime>(config);
        engine_->GetLog().SetEcho(false);
        engine_->Init();
        // Frame() passes the same kStep as its frame time, so a frame has time for one fixed step.
        engine_->Time().fixedDeltaTime = kStep;
        engine_->GetScene().LoadSceneFromJson(kMatch, "bench.json");
        engine_->GetScene().EndOfFrame();
        // Looked up once, to keep the search out of the timings. The pointer owns nothing: the
        // scene has to keep the object while the match runs, and kMatch has to hold a Paddle with
        // a Body.
        paddle_ = engine_->GetScene().Find("Paddle")->GetComponent<Body>();
    }
    // What one fixed step of a match costs the physics module.
    void Step() {
        // n_ is read before it grows, so the first target is PaddleTarget(0) = 0, the x where the
        // paddle already stands.
        paddle_->MovePosition({PaddleTarget(n_++), kPaddleY});
        engine_->Physics().Step(kStep);
    }
    // The whole frame around the same step.
    void Frame() {
        paddle_->MovePosition({PaddleTarget(n_++), kPaddleY});
        engine_->Frame(kStep);
    }

private:
    std::unique_ptr<Runtime> engine_;
    Body* paddle_ = nullptr;
    int n_ = 0;
};

// The same bodies in Box2D alone, the paddle driven the same way.
class BareMatch {
public:
    BareMatch() : world_(b2Vec2(0, -9.81f)) {
        ball_ = Make(b2_dynamicBody, {0.3f, 3});
        ball_->SetLinearVelocity({3, -1});
        // A sleeping body drops out of Box2D's solving and would make later steps cheaper, so
        // neither moving body may sleep.
        ball_->SetSleepingAllowed(false);
        b2CircleShape circle;
        circle.m_radius = 0.25f;
        Fix(ball_, circle, false, 0.8f);
        paddle_ = Make(b2_kinematicBody, {0, kPaddleY});
        paddle_->SetSleepingAllowed(false);
        Box(paddle_, 2.4f, 0.3f, false, 0);
        Box(Make(b2_staticBody, {-3, 1}), 1, 0.4f, true, 0);
        Box(Make(b2_staticBody, {3, 1}), 1, 0.4f, true, 0);
        Box(Make(b2_staticBody, {0, -4.5f}), 10, 0.5f, true, 0);
        // The same corners as the stars in kMatch. They form a convex outline, so one polygon per
        // star is enough, and Set builds its own hull, so their clockwise order does no harm.
        const b2Vec2 star[] = {
            {0, 0.4f}, {0.38f, 0.12f}, {0.24f, -0.32f}, {-0.24f, -0.32f}, {-0.38f, 0.12f}};
        for (b2Vec2 at : {b2Vec2(-1.5f, 0.5f), b2Vec2(0, 2), b2Vec2(1.5f, 0.5f)}) {
            b2PolygonShape shape;
            shape.Set(star, 5);
            Fix(Make(b2_staticBody, at), shape, true, 0);
        }
        // This wall reaches from x = -4.4 to -4.0. At the end of a sweep the paddle's edge gets to
        // 3 + 1.2 = 4.2, inside the wall, but Box2D does not collide kinematic bodies with static
        // ones.
        Box(Make(b2_staticBody, {-4.2f, 0}), 0.4f, 20, false, 1);
        Box(Make(b2_staticBody, {4.2f, 0}), 0.4f, 20, false, 1);
        Box(Make(b2_staticBody, {0, 7}), 9, 0.4f, false, 1);
        Box(Make(b2_staticBody, {0, -5}), 9, 0.4f, false, 1);
    }
    void Step() {
        const b2Vec2 target(PaddleTarget(n_++), kPaddleY);
        // A kinematic body moves by its velocity alone, so offset over step length brings it to
        // the target just as the step ends: for n = 1 the offset is about 0.15 and the velocity
        // 7.5. Setting the position instead would leave the paddle with no velocity to pass on to
        // the ball.
        paddle_->SetLinearVelocity((1.f / kStep) * (target - paddle_->GetPosition()));
        world_.Step(kStep, 8, 3);
    }

private:
    b2Body* Make(b2BodyType type, b2Vec2 at) {
        b2BodyDef def;
        def.type = type;
        def.position = at;
        def.fixedRotation = true;
        return world_.CreateBody(&def);
    }
    static void Fix(b2Body* body, const b2Shape& shape, bool sensor, float restitution) {
        b2FixtureDef def;
        // CreateFixture clones the shape, so one on the caller's stack will do.
        def.shape = &shape;
        def.isSensor = sensor;
        def.friction = 0.2f;
        def.restitution = restitution;
        def.density = 1;  // as the engine's colliders, so both balls weigh the same
        body->CreateFixture(&def);
    }
    static void Box(b2Body* body, float w, float h, bool sensor, float restitution) {
        b2PolygonShape shape;
        // SetAsBox wants half extents: the 2.4 wide paddle passes 1.2.
        shape.SetAsBox(0.5f * w, 0.5f * h);
        Fix(body, shape, sensor, restitution);
    }

    b2World world_;
    b2Body* ball_ = nullptr;
    b2Body* paddle_ = nullptr;
    int n_ = 0;
};

void BM_EngineStep(benchmark::State& state) {
    // Built before the loop, so loading is not timed; the match then plays on from one iteration
    // to the next.
    EngineMatch match;
    for (auto _ : state) match.Step();
}
BENCHMARK(BM_EngineStep);

void BM_BareBox2DStep(benchmark::State& state) {
    BareMatch match;
    for (auto _ : state) match.Step();
}
BENCHMARK(BM_BareBox2DStep);

void BM_EngineFrameWithOneStep(benchmark::State& state) {
    EngineMatch match;
    for (auto _ : state) match.Frame();
}
BENCHMARK(BM_EngineFrameWithOneStep);

// Both in turns within one run, so the machine's mood is shared; the ratio is the figure.
void BM_EngineOverBareRatio(benchmark::State& state) {
    EngineMatch engine;
    BareMatch bare;
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{}, bareTime{};
    // Long enough that the clock reads weigh little against 500 steps (10 s of simulated time).
    constexpr int kChunk = 500;
    int64_t steps = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kChunk; ++i) engine.Step();
        auto t1 = Clock::now();
        for (int i = 0; i < kChunk; ++i) bare.Step();
        auto t2 = Clock::now();
        engineTime += t1 - t0;
        bareTime += t2 - t1;
        steps += kChunk;
    }
    const double engineNs = std::chrono::duration<double, std::nano>(engineTime).count();
    const double bareNs = std::chrono::duration<double, std::nano>(bareTime).count();
    state.counters["engine_ns"] = engineNs / static_cast<double>(steps);
    state.counters["bare_ns"] = bareNs / static_cast<double>(steps);
    // Both sides took the same number of steps, so the totals can be divided directly: 6 ms
    // against 4 ms gives 1.5. The 0 stands in when the bare time is too small to measure.
    state.counters["ratio"] = bareNs > 0 ? engineNs / bareNs : 0;
}
BENCHMARK(BM_EngineOverBareRatio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pd

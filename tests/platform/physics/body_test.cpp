#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "physics_test_support.h"

namespace pd::test {
namespace {

TEST_F(PhysicsTest, SceneFileSetsEveryBodyAndColliderField) {
    // The collider comes before its body in the file: it still ends up on it.
    LoadObjects(R"({"name": "Ball", "position": [1, 2], "components": {
        "CircleCollider": {"radius": 0.4, "offset": [0.1, 0.2], "friction": 0.6,
                           "bounciness": 0.7, "density": 3, "isTrigger": true},
        "Body": {"type": "dynamic", "gravityScale": 0.5, "mass": 2, "linearDamping": 0.3,
                 "fixedRotation": false, "bullet": true, "velocity": [1, -2]}}},
        {"name": "Paddle", "components": {"Body": {"type": "kinematic"},
                                          "BoxCollider": {"size": [2.4, 0.3]}}},
        {"name": "Wall", "components": {"Body": {"type": "static"},
            "PolygonCollider": {"points": [[0, 0], [1, 0], [1, 2]]}}})");
    const b2Body* ball = BodyOf("Ball").B2();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetType(), b2_dynamicBody);
    EXPECT_EQ(ball->GetPosition(), b2Vec2(1, 2));
    EXPECT_FLOAT_EQ(ball->GetGravityScale(), 0.5f);
    EXPECT_FLOAT_EQ(ball->GetMass(), 2.f);
    EXPECT_FLOAT_EQ(ball->GetLinearDamping(), 0.3f);
    EXPECT_FALSE(ball->IsFixedRotation());
    EXPECT_TRUE(ball->IsBullet());
    EXPECT_EQ(ball->GetLinearVelocity(), b2Vec2(1, -2));

    auto* circle = Get("Ball").GetComponent<CircleCollider>();
    EXPECT_EQ(circle->AttachedBody(), &BodyOf("Ball"));
    const b2Fixture* f = circle->Fixture();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetBody(), ball);
    EXPECT_TRUE(f->IsSensor());
    EXPECT_FLOAT_EQ(f->GetFriction(), 0.6f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.7f);
    EXPECT_FLOAT_EQ(f->GetDensity(), 3.f);
    const auto* shape = static_cast<const b2CircleShape*>(f->GetShape());
    EXPECT_FLOAT_EQ(shape->m_radius, 0.4f);
    EXPECT_EQ(shape->m_p, b2Vec2(0.1f, 0.2f));

    EXPECT_EQ(BodyOf("Paddle").B2()->GetType(), b2_kinematicBody);
    b2AABB box = Get("Paddle").GetComponent<BoxCollider>()->Fixture()->GetAABB(0);
    EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 2.4f, 0.05f);  // with Box2D's skin
    EXPECT_NEAR(box.upperBound.y - box.lowerBound.y, 0.3f, 0.05f);
    EXPECT_EQ(BodyOf("Wall").B2()->GetType(), b2_staticBody);
    const auto* tri = static_cast<const b2PolygonShape*>(
        Get("Wall").GetComponent<PolygonCollider>()->Fixture()->GetShape());
    EXPECT_EQ(tri->m_count, 3);

    EXPECT_FALSE(GetScene().LoadSceneFromJson(
        R"({"scene": "Bad", "objects": [{"name": "B", "components": {"Body": {"type": "floating"}}}]})",
        "bad.json"));
}

TEST_F(PhysicsTest, GravityComesFromTheSettingsAndCanBeChanged) {
    const Vec2 fromSettings = ReadPoint(GetEngine().Settings()["physics"]["gravity"]).XY();
    EXPECT_EQ(Physics().Gravity(), fromSettings);
    EXPECT_EQ(Physics().B2().GetGravity(), b2Vec2(fromSettings.x, fromSettings.y));
    LoadObjects(BallAt(0, 0));
    Physics().SetGravity({0, 0});
    Step(10);
    EXPECT_EQ(Get("Ball").Position().y, 0.f);
    Physics().SetGravity({3, -20});
    Step();
    EXPECT_FLOAT_EQ(BodyOf("Ball").Velocity().x, 3 * Dt());
    EXPECT_FLOAT_EQ(BodyOf("Ball").Velocity().y, -20 * Dt());
}

TEST_F(PhysicsTest, VelocitySetBeforeTheBodyIsMadeIsItsStartingVelocity) {
    // A component created before the body sets the launch velocity.
    class Launch : public Component {
    public:
        void OnCreated() override { Object().GetComponent<Body>()->SetVelocity({3, 1}); }
        static void Describe(ComponentSchema<Launch>&) {}
    };
    GetEngine().Registry().Register<Launch>("Launch");
    LoadObjects(R"({"name": "Ball", "components": {"Launch": {},
        "Body": {"gravityScale": 0, "velocity": [9, 9]}, "CircleCollider": {}}})");
    EXPECT_EQ(BodyOf("Ball").Velocity(), (Vec2{3, 1}));
    Step(5);
    EXPECT_EQ(BodyOf("Ball").Velocity(), (Vec2{3, 1}));
    EXPECT_NEAR(Get("Ball").Position().x, 15 * Dt(), 1e-5f);
}

struct Jump {
    const char* name;
    float from;
    float to;
};

TEST_F(PhysicsTest, KinematicPaddleLandsOnItsTargetWithinOneStepAndThenStops) {
    const Jump jumps[] = {
        {"nudge", 0, 0.3f},
        {"to the right edge", 0, 3.28f},
        {"to the left edge", 0, -3.28f},
        {"across the field", -3.5f, 3.5f},
        {"back across", 3.5f, -3.5f},
    };
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.name);
        LoadObjects(PaddleAt(j.from, -3.29f));
        Body& paddle = BodyOf("Paddle");
        paddle.MovePosition({j.to, -3.29f});
        Step();
        EXPECT_EQ(Get("Paddle").Position().x, j.to);
        EXPECT_EQ(Get("Paddle").Position().y, -3.29f);
        EXPECT_EQ(paddle.Position(), (Vec2{j.to, -3.29f}));
        Step(5);  // no new target: it stays
        EXPECT_EQ(Get("Paddle").Position().x, j.to);
        EXPECT_EQ(paddle.Velocity(), (Vec2{0, 0}));
    }
}

TEST_F(PhysicsTest, PaddleFollowsTargetsGivenInFixedUpdate) {
    LoadObjects(PaddleAt(0, -3.29f));
    float target = 0;
    ProbeOf("Paddle").onFixedUpdate = [&](ContactProbe& p) {
        target += 0.4f;
        p.Object().GetComponent<Body>()->MovePosition({target, -3.29f});
    };
    Frames(30);
    EXPECT_GT(target, 0.f);
    EXPECT_EQ(Get("Paddle").Position().x, target);
}

TEST_F(PhysicsTest, MovingPaddlePushesTheBallWithItsSpeed) {
    LoadObjects(BallAt(1, -3.29f, R"("gravityScale": 0)") + "," + PaddleAt(-1.5f, -3.29f));
    Body& paddle = BodyOf("Paddle");
    for (int i = 1; i <= 6; ++i) {
        paddle.MovePosition({-1.5f + 0.25f * static_cast<float>(i), -3.29f});
        Step();
    }
    // The paddle moves at 12.5 units a second; a teleporting paddle would leave the ball still.
    EXPECT_GT(BodyOf("Ball").Velocity().x, 10.f);
    EXPECT_GT(Get("Ball").Position().x, 1.f);
}

TEST_F(PhysicsTest, JumpAcrossTheFieldStillHitsWhatLiesAtTheTarget) {
    // The ball sits just right of where the paddle's right edge will be after the jump's
    // last unit of travel: a paddle that teleported instead would leave it unmoved.
    LoadObjects(BallAt(4.0f, -3.29f, R"("gravityScale": 0)") + "," + PaddleAt(-3.5f, -3.29f));
    BodyOf("Paddle").MovePosition({3.5f, -3.29f});
    Step();
    EXPECT_EQ(Get("Paddle").Position().x, 3.5f);
    EXPECT_GT(BodyOf("Ball").Velocity().x, 10.f);
}

TEST_F(PhysicsTest, JumpAcrossTheFieldStrikesWhatLiesAlongTheWay) {
    // Balls the paddle passes on its way, side on and resting on its top edge: a paddle placed
    // most of the way at once went through them untouched.
    struct InPath {
        float x;
        float y;
    };
    for (const InPath b : {InPath{-1.5f, -3.29f}, InPath{0, -3.29f}, InPath{1.5f, -3.29f},
                           InPath{0, -3.29f + 0.15f + 0.2f}}) {
        SCOPED_TRACE(testing::Message() << "ball at " << b.x << ", " << b.y);
        LoadObjects(BallAt(b.x, b.y, R"("gravityScale": 0)") + "," + PaddleAt(-3.5f, -3.29f));
        BodyOf("Paddle").MovePosition({3.5f, -3.29f});
        Step();
        EXPECT_EQ(Get("Paddle").Position().x, 3.5f);
        EXPECT_EQ(ProbeOf("Ball").collisions, std::vector<std::string>{"Paddle"});
        EXPECT_GT(Get("Ball").Position().x, b.x + 1.f) << "carried along";
    }
}

// Game code moves objects; their bodies are placed there before the next step.
TEST_F(PhysicsTest, ObjectsMovedByGameCodeTakeTheirBodiesAlong) {
    LoadObjects(R"({"name": "Launcher", "position": [0, 5], "children": [)" +
                BallAt(1, 0, R"("gravityScale": 0)") + "]}");
    SceneObject& ball = Get("Ball");
    Step();
    ball.SetPosition({4, 4, 2});
    Step();
    EXPECT_EQ(BodyOf("Ball").Position(), (Vec2{4, 4}));
    EXPECT_EQ(ball.Position(), (Vec3{4, 4, 2}));  // z is the object's own

    Get("Launcher").SetPosition({-2, 5, 0});
    Step();
    EXPECT_NEAR(BodyOf("Ball").Position().x, 2.f, 1e-5f);
    // Re-parented: the world position stays, and so does the body.
    ball.SetParent(nullptr);
    Step();
    EXPECT_NEAR(BodyOf("Ball").Position().x, 2.f, 1e-5f);
    EXPECT_NEAR(ball.Position().x, 2.f, 1e-5f);
}

// A shape on a child of a body has a static body of its own that follows the child, also while
// nothing but physics moves the parent.
TEST_F(PhysicsTest, ShapesBelowAMovingBodyGoWithIt) {
    LoadObjects(BallAt(3, 0, R"("gravityScale": 0)") + R"(,
        {"name": "Carrier", "position": [-3, 0], "components": {
            "Body": {"type": "dynamic", "gravityScale": 0, "velocity": [6, 0]}},
         "children": [{"name": "Hook", "position": [0, 0],
            "components": {"BoxCollider": {"size": [0.5, 0.5], "isTrigger": true}}}]})");
    Step(60);
    EXPECT_GT(Get("Hook").Position().x, 3.f);
    EXPECT_EQ(ProbeOf("Ball").triggers, std::vector<std::string>{"Hook"});

    // Hung under a plain object, the shape follows that object's moves too.
    SceneObject& crane = *GetScene().CreateObject("Crane");
    Get("Hook").SetParent(&crane);
    Step();
    crane.SetPosition({-7, 5, 0});
    Step();
    const b2Vec2 at = Get("Hook").GetComponent<BoxCollider>()->Fixture()->GetBody()->GetPosition();
    EXPECT_NEAR(at.x, Get("Hook").Position().x, 1e-5f);
    EXPECT_NEAR(at.y, 5.f, 1e-5f);
}

// A ball at rest falls asleep, and whatever game code does to it or around it wakes it.
TEST_F(PhysicsTest, SleepingBallWakesForWhatGameCodeDoesToItOrAroundIt) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool()> woke;
    };
    SceneObject* zone = nullptr;  // switched off, so no lookup by name finds it
    const auto fell = [this] { return Get("Ball").Position().y < 0.3f; };
    const Case cases[] = {
        {"lifted by game code",
         [this] {
             Get("Ball").SetPosition({0, 3, 0});
         },
         [this] { return Get("Ball").Position().y < 2.9f; }},
        {"given a velocity",
         [this] {
             BodyOf("Ball").SetVelocity({2, 0});
         },
         [this] { return Get("Ball").Position().x > 0.2f; }},
        {"ground switched off", [this] { Get("Ground").SetActive(false); }, fell},
        {"ground moved away",
         [this] {
             Get("Ground").SetPosition({0, -3, 0});
         },
         fell},
        {"gravity turned",
         [this] {
             Physics().SetGravity({5, -10});
         },
         [this] { return Get("Ball").Position().x > 0.05f; }},
        {"trigger switched on over it", [&zone] { zone->SetActive(true); },
         [this] { return ProbeOf("Ball").triggers == std::vector<std::string>{"Zone"}; }},
        {"trigger grown over it",
         [this] {
             Get("Far").SetLocalScale({20, 20, 1});
         },
         [this] { return ProbeOf("Ball").triggers == std::vector<std::string>{"Far"}; }},
        {"paddle swept into it",
         [this] {
             BodyOf("Paddle").MovePosition({-0.5f, 0.45f});
         },
         [this] { return Get("Ball").Position().x > 0.05f; }},
    };
    const Vec2 gravity = Physics().Gravity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Physics().SetGravity(gravity);
        LoadObjects(BallAt(0, 0.5f) + "," + PaddleAt(-2.5f, 0.45f) + "," +
                    TriggerAt("Zone", 0, 0.5f) + "," + TriggerAt("Far", 0, 6) + R"(,
            {"name": "Ground", "components": {"BoxCollider": {"size": [10, 0.5]}}})");
        zone = &Get("Zone");
        zone->SetActive(false);
        Step(150);
        ASSERT_FALSE(BodyOf("Ball").B2()->IsAwake());
        ASSERT_NEAR(Get("Ball").Position().y, 0.5f, 0.02f);
        ASSERT_TRUE(ProbeOf("Ball").triggers.empty());
        c.act();
        Step(10);
        EXPECT_TRUE(c.woke());
    }
}

TEST_F(PhysicsTest, SwitchedOffBodyHoldsStillAndResumesWhereItWasPut) {
    LoadObjects(BallAt(0, 0));
    SceneObject& ball = Get("Ball");
    ball.SetActive(false);
    EXPECT_FALSE(ball.GetComponent<Body>()->B2()->IsEnabled());
    Step(20);
    EXPECT_EQ(ball.Position().y, 0.f);
    ball.SetPosition({3, 3, 0});
    ball.SetActive(true);
    Step();
    EXPECT_EQ(ball.Position().x, 3.f);
    EXPECT_LT(ball.Position().y, 3.f);
}

// A small match: a ball bouncing between walls and a paddle that sweeps, with a basket.
class MatchRun : public PhysicsTest {
protected:
    std::vector<float> RunMatch(std::vector<std::string>& contacts) {
        LoadObjects(BallAt(0.3f, 3, R"("velocity": [4, 0])") + "," + PaddleAt(0, -3.29f) + "," +
                    TriggerAt("Basket", 2.5f, 1) + R"(,
            {"name": "Walls", "components": {
                "BoxCollider": {"size": [0.5, 20], "offset": [-4, 0], "bounciness": 1}},
             "children": [{"name": "Right", "components": {
                "BoxCollider": {"size": [0.5, 20], "offset": [4, 0], "bounciness": 1}}}]})");
        auto step = std::make_shared<int>(0);
        ProbeOf("Paddle").onFixedUpdate = [step](ContactProbe& p) {
            const float x = 3.f * std::sin(0.05f * static_cast<float>((*step)++));
            p.Object().GetComponent<Body>()->MovePosition({x, -3.29f});
        };
        for (std::string name : {"Ball", "Paddle", "Basket"}) {
            ProbeOf(name).onTrigger = [&contacts, name](ContactProbe&, Collider& o) {
                contacts.push_back(name + "<" + o.Object().Name());
            };
            ProbeOf(name).onCollision = [&contacts, name](ContactProbe&, const Collision& c) {
                contacts.push_back(name + "|" + c.other->Name());
            };
        }
        std::vector<float> trace;
        SceneObject& ball = Get("Ball");
        SceneObject& paddle = Get("Paddle");
        for (int i = 0; i < 600; ++i) {
            Frames(1);
            for (float v : {ball.Position().x, ball.Position().y, paddle.Position().x,
                            BodyOf("Ball").Velocity().x, BodyOf("Ball").Velocity().y}) {
                trace.push_back(v);
            }
        }
        return trace;
    }
};

TEST_F(MatchRun, SameSceneGivesTheSamePositionsToTheBit) {
    std::vector<std::string> firstContacts, secondContacts;
    const std::vector<float> first = RunMatch(firstContacts);
    Boot();  // a new engine: other addresses, same seed
    GetEngine().Registry().Register<ContactProbe>("Probe");
    const std::vector<float> second = RunMatch(secondContacts);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    EXPECT_EQ(firstContacts, secondContacts);
    EXPECT_GT(firstContacts.size(), 2u);  // the run did meet things
}

}  // namespace
}  // namespace pd::test

namespace pd::test {
namespace {

// Drawing between steps: a body's object and its children are drawn on the way from the last
// step's start to its end; what game code moved since is drawn where it was put.
TEST_F(PhysicsTest, DrawnPositionRunsFromTheStepsStartToItsEnd) {
    LoadObjects(R"({"name": "Ball", "position": [0, 5], "components": {
        "Body": {"type": "dynamic", "velocity": [3, 0], "gravityScale": 0},
        "CircleCollider": {"radius": 0.25}},
        "children": [{"name": "Shine", "position": [0, 1]}]})");
    SceneObject& ball = Get("Ball");
    SceneObject& shine = Get("Shine");
    EXPECT_EQ(ball.DrawnPosition(0.5f), ball.Position());  // no step yet
    Step();
    const float end = ball.Position().x;
    ASSERT_GT(end, 0.f);
    EXPECT_FLOAT_EQ(ball.DrawnPosition(0.f).x, 0.f);
    EXPECT_FLOAT_EQ(ball.DrawnPosition(0.5f).x, end / 2);
    EXPECT_FLOAT_EQ(ball.DrawnPosition(1.f).x, end);
    EXPECT_FLOAT_EQ(shine.DrawnPosition(0.5f).x, end / 2);
    EXPECT_FLOAT_EQ(shine.DrawnPosition(0.5f).y, 6.f);

    ball.SetPosition({50, 50, 0});  // parked by the game: no sweep across the screen
    EXPECT_EQ(ball.DrawnPosition(0.f), (Vec3{50, 50, 0}));
    EXPECT_EQ(shine.DrawnPosition(0.f), (Vec3{50, 51, 0}));
}

// At 60 frames a second over 30 steps a second, every frame draws a moving ball somewhere new,
// never ahead of where the simulation has it.
TEST_F(PhysicsTest, EveryFrameDrawsAMovingBallSomewhereNew) {
    GetEngine().Time().fixedDeltaTime = 1.f / 30.f;
    LoadObjects(BallAt(0, 5, R"("velocity": [3, 0], "gravityScale": 0)"));
    SceneObject& ball = Get("Ball");
    Frames(2);  // the first step
    float last = ball.DrawnPosition(GetEngine().Time().stepFraction).x;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        const float drawn = ball.DrawnPosition(GetEngine().Time().stepFraction).x;
        EXPECT_GT(drawn, last) << "frame " << i;
        EXPECT_LE(drawn, ball.Position().x);
        last = drawn;
    }
}

// A body is left out of the picture only from its launch to its first step, and only while it
// moves and is switched on: anything else would hide it for good or hide what stands still.
TEST_F(PhysicsTest, OnlyAMovingBodyAwaitsItsFirstStep) {
    struct Case {
        const char* name;
        std::string object;
        std::function<void(SceneObject&, Body&)> before;  // after the load, before the step
        bool awaits;
    };
    const Case cases[] = {
        {"made moving", BallAt(0, 5, R"("velocity": [3, 0])"), nullptr, true},
        {"made at rest", BallAt(0, 5), nullptr, false},
        {"set moving", BallAt(0, 5),
         [](SceneObject&, Body& b) {
             b.SetVelocity({0, 2});
         },
         true},
        {"stopped again", BallAt(0, 5, R"("velocity": [3, 0])"),
         [](SceneObject&, Body& b) { b.SetVelocity({}); }, false},
        {"switched off", BallAt(0, 5, R"("velocity": [3, 0])"),
         [](SceneObject& o, Body&) { o.SetActive(false); }, false},
        {"kinematic", R"({"name": "Ball", "components": {"Body": {"type": "kinematic",
             "velocity": [1, 0]}}})",
         nullptr, false},
    };
    for (const Case& c : cases) {
        LoadObjects(c.object);
        SceneObject& ball = Get("Ball");
        Body& body = *ball.GetComponent<Body>();
        if (c.before) c.before(ball, body);
        EXPECT_EQ(ball.AwaitsFirstStep(), c.awaits) << c.name;
        Step();
        EXPECT_FALSE(ball.AwaitsFirstStep()) << c.name;
        body.SetVelocity({5, 5});  // a new velocity after the first step is drawn at once
        EXPECT_FALSE(ball.AwaitsFirstStep()) << c.name;
    }
}

}  // namespace
}  // namespace pd::test

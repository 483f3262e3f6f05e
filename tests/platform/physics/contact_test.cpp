/*
 * Drops, launches and places a ball against paddles and triggers, then checks which contacts are
 * reported, how often and to which side. A test loads a small scene, changes it or hooks a
 * handler, runs physics steps, and reads the object names that the probes gathered as collisions
 * and triggers. Those lists grow over a test, so later checks count earlier entries too. Tests
 * that loop over cases load the scene anew for each case, and so look up their objects again after
 * the load.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "physics_test_support.h"

namespace pd::test {
namespace {

using Strings = std::vector<std::string>;

// The same hit must reach both sides as a collision, each naming the other object, and must not
// show up as a trigger.
TEST_F(PhysicsTest, BallDroppedOnKinematicPaddleBouncesUp) {
    LoadObjects(BallAt(0, 2) + "," + PaddleAt(0, 0));
    ContactProbe& paddle = ProbeOf("Paddle");
    // This has to stop the test when no contact comes, because the checks below read the details
    // of the last collision.
    ASSERT_TRUE(StepUntilContact(paddle));
    EXPECT_EQ(paddle.collisions, Strings{"Ball"});
    EXPECT_EQ(ProbeOf("Ball").collisions, Strings{"Paddle"});
    EXPECT_TRUE(paddle.triggers.empty());
    // The paddle's top is at 0.15; the ball came down on it.
    const Collision& hit = paddle.lastCollision;
    EXPECT_EQ(hit.otherCollider, Get("Ball").GetComponent<CircleCollider>());
    EXPECT_NEAR(hit.point.y, 0.15f, 0.02f);
    EXPECT_LT(hit.relativeVelocity.y, -3.f);  // the ball's fall, seen from the paddle

    const float yAtHit = Get("Ball").Position().y;
    Step(3);
    EXPECT_GT(BodyOf("Ball").Velocity().y, 0.f);
    EXPECT_GT(Get("Ball").Position().y, yAtHit);
    // The ball leaving the paddle must not be reported as a second collision.
    EXPECT_EQ(paddle.collisions.size(), 1u);
}

// Without gravity the ball keeps exactly the velocity it was given, so the checks can compare for
// equality and not just for direction.
TEST_F(PhysicsTest, VelocitySetOnCollisionIsTheVelocityTheBallLeavesWith) {
    LoadObjects(BallAt(0.4f, 2, R"("gravityScale": 0, "velocity": [0, -5])") + "," +
                PaddleAt(0, 0));
    const Vec2 bounce{2.f, 11.f};
    // The handler runs inside the stepping below, so the velocity it sets has to win over the one
    // the solver works out for the same contact.
    ProbeOf("Paddle").onCollision = [&](ContactProbe&, const Collision& c) {
        c.other->GetComponent<Body>()->SetVelocity(bounce);
    };
    ASSERT_TRUE(StepUntilContact(ProbeOf("Paddle")));
    Body& ball = BodyOf("Ball");
    EXPECT_EQ(ball.Velocity(), bounce);  // not the solver's bounce of 0.8 x 5 straight up
    // Taken after the contact step, so the distance covers just the three steps that follow. At
    // 0.02 seconds a step that is 0.06 seconds: 0.12 to the right and 0.66 up.
    const Vec3 start = Get("Ball").Position();
    Step(3);
    EXPECT_EQ(ball.Velocity(), bounce);  // leaving the paddle costs nothing
    EXPECT_NEAR(Get("Ball").Position().x, start.x + 3 * Dt() * bounce.x, 1e-4f);
    EXPECT_NEAR(Get("Ball").Position().y, start.y + 3 * Dt() * bounce.y, 1e-4f);
}

TEST_F(PhysicsTest, TriggerEnterArrivesOncePerEntryOnBothSides) {
    LoadObjects(BallAt(-3, 0, R"("gravityScale": 0, "velocity": [5, 0])") + "," +
                TriggerAt("Basket", 0, 0));
    ContactProbe& basket = ProbeOf("Basket");
    ContactProbe& ball = ProbeOf("Ball");
    // At 5 units a second, 50 steps of 0.02 seconds carry the ball 5 units, from x = -3 to x = 2,
    // so it has both entered and left.
    Step(50);  // through the basket and out
    EXPECT_EQ(basket.triggers, Strings{"Ball"});
    EXPECT_EQ(ball.triggers, Strings{"Basket"});
    EXPECT_TRUE(basket.collisions.empty());
    // A trigger does not deflect.
    EXPECT_EQ(BodyOf("Ball").Velocity(), (Vec2{5, 0}));
    EXPECT_EQ(Get("Ball").Position().y, 0.f);

    BodyOf("Ball").SetVelocity({-5, 0});
    Step(50);  // back through it
    EXPECT_EQ(basket.triggers.size(), 2u);

    // Put inside by game code and left there: one more entry, however long it stays.
    BodyOf("Ball").SetVelocity({0, 0});
    // Being placed inside counts as an entry just as flying in does; the 100 steps after it must
    // add nothing to the count of three.
    Get("Ball").SetPosition({0.1f, 0, 0});
    Step(100);
    EXPECT_EQ(basket.triggers.size(), 3u);
    EXPECT_EQ(ball.triggers.size(), 3u);
}

// Ways of switching a collider off and on again, each also given by the scene's state.
struct SwitchCase {
    const char* name;
    // Gets both objects so that a case can switch the trigger itself or its parent; a case ignores
    // the one it does not need.
    std::function<void(SceneObject& holder, SceneObject& basket, bool on)> set;
};

TEST_F(PhysicsTest, SwitchedOffTriggerGetsNoContactUntilSwitchedOn) {
    const SwitchCase cases[] = {
        {"component disabled", [](SceneObject&, SceneObject& b,
                                  bool on) { b.GetComponent<BoxCollider>()->SetEnabled(on); }},
        {"object inactive", [](SceneObject&, SceneObject& b, bool on) { b.SetActive(on); }},
        {"parent inactive", [](SceneObject& h, SceneObject&, bool on) { h.SetActive(on); }},
    };
    for (const SwitchCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        LoadObjects(BallAt(-3, 0, R"("gravityScale": 0)") +
                    R"(, {"name": "Holder", "children": [)" + TriggerAt("Basket", 0, 0) + "]}");
        // These references are taken while everything is still on, since a lookup by name does not
        // find an object that is switched off.
        SceneObject& holder = Get("Holder");
        SceneObject& basket = Get("Basket");
        ContactProbe& probe = *basket.GetComponent<ContactProbe>();
        Body& ball = BodyOf("Ball");

        sc.set(holder, basket, false);
        // The fixture is gone as soon as the switch is made, before a step has run.
        EXPECT_EQ(basket.GetComponent<BoxCollider>()->Fixture(), nullptr);
        ball.SetVelocity({5, 0});
        Step(50);
        EXPECT_TRUE(ProbeOf("Ball").triggers.empty());

        sc.set(holder, basket, true);
        // The ball kept moving while the trigger was off and now stands at x = 2; the way back is
        // its first real entry.
        ball.SetVelocity({-5, 0});
        Step(50);
        EXPECT_EQ(ProbeOf("Ball").triggers, Strings{"Basket"});
        EXPECT_EQ(probe.triggers, Strings{"Ball"});

        // Switched off and on while the ball sits inside: it enters anew.
        ball.SetVelocity({0, 0});
        Get("Ball").SetPosition({0, 0, 0});
        Step(2);
        // The ball does not move from here on, so a new entry can come from the switching alone.
        sc.set(holder, basket, false);
        Step(2);
        sc.set(holder, basket, true);
        Step(2);
        // Three entries: the flight back, the placement at the origin, and the switching on around
        // the resting ball.
        EXPECT_EQ(probe.triggers.size(), 3u);
    }
}

// Disabling the body alone is enough to let the ball through, although the box collider stays
// enabled.
TEST_F(PhysicsTest, SwitchedOffPaddleLetsTheBallFallThrough) {
    const SwitchCase cases[] = {
        {"collider disabled", [](SceneObject&, SceneObject& p,
                                 bool on) { p.GetComponent<BoxCollider>()->SetEnabled(on); }},
        {"body disabled",
         [](SceneObject&, SceneObject& p, bool on) { p.GetComponent<Body>()->SetEnabled(on); }},
        {"object inactive", [](SceneObject&, SceneObject& p, bool on) { p.SetActive(on); }},
    };
    for (const SwitchCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        LoadObjects(BallAt(0, 1) + "," + PaddleAt(0, 0));
        SceneObject& paddle = Get("Paddle");
        // The paddle has no separate holder here, so it is passed for both objects.
        sc.set(paddle, paddle, false);
        Step(50);
        EXPECT_LT(Get("Ball").Position().y, -2.f);
        EXPECT_TRUE(ProbeOf("Ball").collisions.empty());

        sc.set(paddle, paddle, true);
        // The ball is far below by now. It is put back at its start and its falling speed is
        // cleared, so the second drop begins like the first.
        Get("Ball").SetPosition({0, 1, 0});
        BodyOf("Ball").SetVelocity({0, 0});
        Step(25);
        EXPECT_EQ(ProbeOf("Ball").collisions, Strings{"Paddle"});
        EXPECT_GT(Get("Ball").Position().y, 0.f);
    }
}

// What a handler may do to the ball while a second contact of the same step waits.
struct RemovalCase {
    const char* name;
    std::function<void(Scene&, SceneObject& star, SceneObject& ball)> act;
    // Counted over both stars together: 1 means that the second star's waiting contact was
    // dropped.
    int deliveries;  // to the stars
};

TEST_F(PhysicsTest, HandlerThatTakesTheBallAwaySkipsItsOtherContactsOfTheStep) {
    const RemovalCase cases[] = {
        {"destroy", [](Scene& s, SceneObject&, SceneObject& b) { s.Destroy(&b); }, 1},
        {"destroy now", [](Scene& s, SceneObject&, SceneObject& b) { s.DestroyImmediate(&b); }, 1},
        {"remove collider",
         [](Scene&, SceneObject&, SceneObject& b) {
             b.RemoveComponent(b.GetComponent<CircleCollider>());
         },
         1},
        {"remove body",
         [](Scene&, SceneObject&, SceneObject& b) { b.RemoveComponent(b.GetComponent<Body>()); },
         1},
        {"deactivate", [](Scene&, SceneObject&, SceneObject& b) { b.SetActive(false); }, 1},
        {"star destroys itself now",
         [](Scene& s, SceneObject& star, SceneObject&) { s.DestroyImmediate(&star); },
         2},  // the other star still meets the ball
    };
    for (const RemovalCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        // Two stars on the same spot, entered in the same step.
        LoadObjects(BallAt(-3, 0, R"("gravityScale": 0)") + "," + TriggerAt("StarA", 0, 0) + "," +
                    TriggerAt("StarB", 0, 0));
        SceneObject* ball = &Get("Ball");
        int deliveries = 0;
        for (const char* star : {"StarA", "StarB"}) {
            // The call is counted before the act, because the act may destroy the ball or the very
            // star that is handling the contact.
            ProbeOf(star).onTrigger = [&, rc](ContactProbe& self, Collider& other) {
                ++deliveries;
                rc.act(GetScene(), self.Object(), other.Object());
            };
        }
        // One placement puts the ball into both stars, so both contacts wait in the same step.
        // From here the pointer is not used again, since the ball may be destroyed.
        ball->SetPosition({0, 0, 0});
        Step();
        EXPECT_EQ(deliveries, rc.deliveries);
        Frames(3);  // end of frame and more steps: nothing is left dangling
        Step(10);
        EXPECT_EQ(deliveries, rc.deliveries);
    }
}

TEST_F(PhysicsTest, RemovedTriggerLeavesThePhysicsAtOnce) {
    LoadObjects(BallAt(-3, 0, R"("gravityScale": 0, "velocity": [5, 0])") + "," +
                TriggerAt("Basket", 0, 0));
    // Both counts are taken before the removal, so the checks hold whatever else the scene
    // contains.
    const size_t colliders = Physics().ColliderCount();
    const int b2Bodies = Physics().B2().GetBodyCount();
    SceneObject& basket = Get("Basket");
    basket.RemoveComponent(basket.GetComponent<BoxCollider>());
    EXPECT_EQ(basket.GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(Physics().ColliderCount(), colliders - 1);
    EXPECT_EQ(Physics().B2().GetBodyCount(), b2Bodies - 1);  // its own static body went too
    Step(50);
    EXPECT_TRUE(ProbeOf("Ball").triggers.empty());
    Frames(1);
    // Removing the component leaves the object itself in the scene, also after the end of a frame.
    EXPECT_NE(Find("Basket"), nullptr);
}

TEST_F(PhysicsTest, PaddleWithoutItsBodyStillStopsTheBall) {
    LoadObjects(BallAt(0, 1) + "," + PaddleAt(0, 0));
    SceneObject& paddle = Get("Paddle");
    paddle.RemoveComponent(paddle.GetComponent<Body>());
    auto* box = paddle.GetComponent<BoxCollider>();
    // The collider lets go of the removed body at once and gets a static one in its place, so it
    // still has a fixture without a step in between.
    EXPECT_EQ(box->AttachedBody(), nullptr);
    ASSERT_NE(box->Fixture(), nullptr);
    EXPECT_EQ(box->Fixture()->GetBody()->GetType(), b2_staticBody);
    ASSERT_TRUE(StepUntilContact(ProbeOf("Ball")));
    Step(5);
    EXPECT_GT(Get("Ball").Position().y, 0.f);
}

// The trigger is a 1 x 1 square polygon at the origin; the ball falls past it at x = 1.2.
struct ScaleCase {
    const char* name;
    Vec3 scale;
    Vec3 parentScale;
    size_t entries;
    bool hasFixture;
};

// The square reaches x = 0.5 at scale 1 and misses the ball. At scale 3 it reaches 1.5, past the
// ball's centre at 1.2, whether the factor sits on the star or on its parent. A negative factor
// mirrors the outline and must still give a working shape; a side of 0.001 or 0 gives no fixture.
TEST_F(PhysicsTest, TriggerFollowsItsWorldScale) {
    const ScaleCase cases[] = {
        {"as made", {1, 1, 1}, {1, 1, 1}, 0, true},
        {"grown", {3, 3, 1}, {1, 1, 1}, 1, true},
        {"grown through its parent", {1, 1, 1}, {3, 3, 1}, 1, true},
        {"mirrored and grown", {-3, 3, 1}, {1, 1, 1}, 1, true},
        {"shrunk to a speck", {0.001f, 0.001f, 1}, {1, 1, 1}, 0, false},
        {"shrunk to nothing", {0, 0, 1}, {1, 1, 1}, 0, false},
    };
    for (const ScaleCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        LoadObjects(BallAt(1.2f, 3) + R"(, {"name": "Holder", "children": [
            {"name": "Star", "tag": "Star", "components": {
                "PolygonCollider": {"isTrigger": true,
                                    "points": [[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 0.5]]},
                "Probe": {}}}]})");
        Step();  // the fixture exists at scale 1 before the change
        Get("Star").SetLocalScale(sc.scale);
        Get("Holder").SetLocalScale(sc.parentScale);
        Step(60);
        EXPECT_EQ(ProbeOf("Star").triggers.size(), sc.entries);
        EXPECT_EQ(Get("Star").GetComponent<PolygonCollider>()->Fixture() != nullptr, sc.hasFixture);
    }
}

TEST_F(PhysicsTest, TriggerPulsingAroundTheBallIsOneEntry) {
    LoadObjects(BallAt(0.4f, 0, R"("gravityScale": 0)") + "," + TriggerAt("Basket", 0, 0));
    SceneObject& basket = Get("Basket");
    Step();
    for (int i = 0; i < 10; ++i) {
        // The width runs through 1, 1.1 and 1.2 and starts again, with the ball inside throughout.
        // Changing the shape must not count as leaving and entering.
        basket.SetLocalScale({1.f + 0.1f * static_cast<float>(i % 3), 1, 1});
        Step();
    }
    EXPECT_EQ(ProbeOf("Basket").triggers.size(), 1u);
    basket.SetLocalScale({0.2f, 0.2f, 1});  // shrunk clear of the ball
    // Without this step the trigger would be back at full size before physics ran, and the ball
    // would never have been outside.
    Step();
    basket.SetLocalScale({1, 1, 1});
    Step();
    EXPECT_EQ(ProbeOf("Basket").triggers.size(), 2u);
}

TEST_F(PhysicsTest, TriggerWithoutBodyFollowsItsObject) {
    LoadObjects(BallAt(0, 0, R"("gravityScale": 0)") + "," + TriggerAt("Heart", 50, 50));
    Step(5);
    EXPECT_TRUE(ProbeOf("Heart").triggers.empty());
    Get("Heart").SetPosition({0.2f, 0.1f, 0});  // placed onto the ball
    Step();
    EXPECT_EQ(ProbeOf("Heart").triggers, Strings{"Ball"});
    Get("Heart").SetPosition({50, 50, 0});  // parked again
    // These steps run with the trigger away from the ball, so the next placement is a second entry
    // and not a continued one.
    Step(5);
    Get("Heart").SetPosition({-0.2f, 0, 0});
    Step();
    EXPECT_EQ(ProbeOf("Heart").triggers.size(), 2u);
}

TEST_F(PhysicsTest, BadPolygonsAreReportedAndMakeNoFixture) {
    // Two points, four points on one line, and nine points where Box2D takes at most eight.
    const char* outlines[] = {
        "[[0, 0], [1, 0]]",
        "[[0, 0], [1, 0], [2, 0], [3, 0]]",
        "[[1, 0], [0.7, 0.7], [0, 1], [-0.7, 0.7], [-1, 0], [-0.7, -0.7], [0, -1], [0.7, -0.7], "
        "[0.9, -0.3]]",
    };
    for (const char* points : outlines) {
        SCOPED_TRACE(points);
        LoadObjects(
            std::string(R"({"name": "Star", "components": {"PolygonCollider": {"points": )") +
            points + "}}}");
        EXPECT_EQ(Get("Star").GetComponent<PolygonCollider>()->Fixture(), nullptr);
        EXPECT_TRUE(LogContains("Star: PolygonCollider: "));
        // A step must also run with a collider that has no fixture.
        Step();
        // Emptied so that the next outline cannot pass on the message this one left behind.
        GetLog().Clear();
    }
}

}  // namespace
}  // namespace pd::test

#include <box2d/box2d.h>

#include <functional>

#include "match/DunksCounter.h"
#include "match/GamePlay.h"
#include "match/LifeController.h"
#include "match/MatchScene.h"

#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"

namespace pd::test {
namespace {

bool Parked(SceneObject& heart) {
    return heart.Position().x == 50.f;
}
bool InPlay(SceneObject& heart) {
    const Vec3 p = heart.Position();
    return p.x >= -2 && p.x <= 2 && p.y >= -0.45f && p.y <= 2.86f;
}

TEST_F(MatchScene, ThirdLostBallEndsTheRound) {
    std::vector<int> fullAfterEachLoss;
    for (int i = 0; i < 2; ++i) {
        LoseBall();
        Advance(0.3);
        fullAfterEachLoss.push_back(FullSlots());
    }
    EXPECT_EQ(Slot(3).a, 0.f);
    EXPECT_EQ(Slot(2).a, 0.f);
    EXPECT_EQ(Slot(1).a, 1.f);
    LoseBall();
    Advance(0.1);
    EXPECT_FALSE(LogHas("Game Over")) << "the life goes 0.2 s after the floor hit";
    Advance(0.15);
    EXPECT_TRUE(LogHas("Game Over"));
    EXPECT_EQ(FullSlots(), 0);
    EXPECT_EQ(fullAfterEachLoss, (std::vector<int>{2, 1}));
    EXPECT_FALSE(Launcher().IsEnabled());
    EXPECT_EQ(Launcher().Balls.size(), 3u);
    EXPECT_EQ(Alpha("Pointer"), 1.f);
    EXPECT_EQ(
        LogCount("Life Number is 3") + LogCount("Life Number is 2") + LogCount("Life Number is 1"),
        3);
    Advance(3);
    EXPECT_EQ(Launcher().Object().ChildCount(), 0u) << "no ball after the game over";
    EXPECT_EQ(LogCount("Game Over"), 1);
}

TEST_F(MatchScene, ALostBallIsUntaggedAndCountsOnce) {
    SceneObject& ball = LoseBall();
    EXPECT_EQ(ball.Tag(), "Untagged");
    EXPECT_EQ(ball.Parent(), nullptr);
    // It lies on the floor as a body still, without the sweeps a ball in flight needs.
    auto* body = ball.GetComponent<Body>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->B2(), nullptr);
    EXPECT_FALSE(body->B2()->IsBullet());
    EXPECT_TRUE(body->B2()->IsEnabled());
    // It bounces out of the floor's area and back in: ignored.
    Teleport(ball, {0, -2, 0});
    Advance(1.5);
    EXPECT_EQ(FloorBallFree::Counter, 2);
    EXPECT_EQ(LogCount("Game Over"), 0);
}

TEST_F(MatchScene, TheTwoPointBallLosesItsMarkerOnTheFloor) {
    Launcher().CounterForBall = 3;
    SceneObject& ball = LoseBall();
    EXPECT_EQ(ball.ChildCount(), 0u);
}

TEST_F(MatchScene, TheHeartComesOnTheThirdDunkCountedWithALifeMissing) {
    SceneObject& heart = Get("HeartShowLife");
    auto dunks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            SceneObject& ball = MakeBall(0, {0, 5, 0});
            Dunk(ball, i % 2 ? "DunksCount2" : "DunksCount1");
            GetScene().Destroy(&ball);  // before it can reach the floor
            Frames(1);
        }
    };
    Launcher().CancelInvokes();
    dunks(3);  // three lives: nothing counts
    EXPECT_EQ(LifeController::LifeCounter, 0);
    EXPECT_TRUE(Parked(heart));

    LoseBallNow();
    Advance(0.3);
    dunks(2);
    EXPECT_TRUE(Parked(heart));
    // A floor hit starts the count again.
    LoseBallNow();
    Advance(0.3);
    EXPECT_EQ(LifeController::LifeCounter, 0);
    dunks(2);
    EXPECT_TRUE(Parked(heart));
    dunks(1);
    EXPECT_TRUE(InPlay(heart));
    EXPECT_EQ(LifeController::LifeCounter, 0);
    const Vec3 placed = heart.Position();
    dunks(2);
    EXPECT_EQ(heart.Position(), placed) << "two more dunks leave it where it is";
    dunks(1);
    EXPECT_NE(heart.Position(), placed) << "the third moves it";
    EXPECT_TRUE(InPlay(heart));
}

TEST_F(MatchScene, ABallThroughTheHeartGivesTheLifeBackIntoTheTopEmptySlot) {
    LoseBall();
    Advance(0.3);
    ASSERT_EQ(FloorBallFree::Counter, 2);
    SceneObject& heart = Get("HeartShowLife");
    heart.SetPosition({0, 1, 0});
    SceneObject& ball = NextBall();
    Teleport(ball, {0, 1.1f, 0});
    Frames(3);
    EXPECT_EQ(FloorBallFree::Counter, 3);
    EXPECT_EQ(heart.Position(), (Vec3{50, 0, 0}));
    Advance(0.25);
    EXPECT_EQ(FullSlots(), 3);
}

TEST_F(MatchScene, ABallOnTheFloorTakesTheHeartOutOfPlay) {
    Get("HeartShowLife").SetPosition({0, 1, 0});
    LoseBall();
    EXPECT_EQ(Get("HeartShowLife").Position(), (Vec3{50, 50, 0}));
}

TEST_F(MatchScene, TheHeartTimesOutOnceSixSecondsAfterTheStart) {
    Launcher().CancelInvokes();
    Get("HeartShowLife").SetPosition({1, 1, 0});
    Advance(6.1);
    EXPECT_EQ(Get("HeartShowLife").Position(), (Vec3{50, 0, 0}));
    Get("HeartShowLife").SetPosition({1, 1, 0});
    Advance(7);
    EXPECT_EQ(Get("HeartShowLife").Position(), (Vec3{1, 1, 0}));
}

// Overlapping changes of lives, 1.0 to 1.2 s apart: the first routine hides the panel before
// the second reaches its slot. Slots and lives must still agree.
TEST_F(MatchScene, OverlappingHeartAndFloorHitLeaveSlotsMatchingLives) {
    for (double gap : {1.05, 1.15}) {
        StartMatch();
        Launcher().CancelInvokes();
        LifeController& life = *Get("LifeController").GetComponent<LifeController>();
        LoseBallNow();
        Advance(0.3);
        ASSERT_EQ(FloorBallFree::Counter, 2);
        life.LifeIncrease();
        Advance(gap);
        LoseBallNow();
        Advance(1.5);
        EXPECT_EQ(FloorBallFree::Counter, 2) << gap;
        EXPECT_EQ(FullSlots(), FloorBallFree::Counter) << gap;

        LoseBallNow();  // and the other way round: a loss, then a gain
        Advance(gap);
        life.LifeIncrease();
        Advance(1.5);
        EXPECT_EQ(FloorBallFree::Counter, 2) << gap;
        EXPECT_EQ(FullSlots(), FloorBallFree::Counter) << gap;
    }
}

// The floor's routine hides the panel 1.0 s after the game over; a restart just before that
// has its refill come after the panel is hidden. The slots are full all the same.
TEST_F(MatchScene, ARestartJustBeforeThePanelHidesStillRefillsEverySlot) {
    LoseBalls(2);
    LoseBall();
    Advance(0.2 + 0.8);
    ASSERT_TRUE(LogHas("Game Over"));
    TapScreen();  // the untouched round's first tap restarts
    ASSERT_TRUE(LogHas("MultiplePress"));
    Advance(0.5);
    EXPECT_EQ(FullSlots(), 3);
    EXPECT_EQ(FloorBallFree::Counter, 3);
}

TEST_F(MatchScene, AFloorHitAfterTheGameOverTakesNoLifeAndEndsNoSecondRound) {
    LoseBalls(3);
    ASSERT_EQ(FloorBallFree::Counter, 0);
    MakeBall(0, {1, -6.2f, 0});
    Advance(1.5);
    EXPECT_EQ(FloorBallFree::Counter, 0);
    EXPECT_EQ(LogCount("Game Over"), 1);
    EXPECT_EQ(FullSlots(), 0);
}

// A lost ball may still roll off the floor and out at the side; the restart then finds its
// handle stale and clears the list all the same.
TEST_F(MatchScene, ALostBallGoneAtTheSideIsClearedHarmlesslyByTheRestart) {
    SceneObject& lost = LoseBall();
    const ObjectId id = lost.Id();
    Teleport(lost, {7, -6.5f, 0});
    Frames(2);
    ASSERT_EQ(GetScene().Get(id), nullptr);
    ASSERT_EQ(Launcher().Balls.size(), 1u);
    Advance(0.3);
    LoseBalls(2);
    TapScreen();
    EXPECT_TRUE(LogHas("MultiplePress"));
    EXPECT_TRUE(Launcher().Balls.empty());
}

TEST_F(MatchScene, EveryBallHasExactlyOneColliderSoOneEntryCountsOnce) {
    Launcher().SetEnabled(false);
    for (int kind : {0, 1}) {
        SceneObject& ball = MakeBall(kind, {0, 5, 0});
        int colliders = 0;
        std::function<void(SceneObject&)> count = [&](SceneObject& o) {
            for (const auto& c : o.Components())
                colliders += dynamic_cast<Collider*>(c.get()) ? 1 : 0;
            for (SceneObject* child : o.Children()) count(*child);
        };
        count(ball);
        EXPECT_EQ(colliders, 1) << "kind " << kind;
        EXPECT_EQ(ball.ChildCount(), static_cast<size_t>(kind));
    }
}

TEST_F(MatchScene, LivesNeverPassThree) {
    Get("LifeController").GetComponent<LifeController>()->LifeIncrease();
    Advance(0.3);
    EXPECT_EQ(FloorBallFree::Counter, 3);
    EXPECT_EQ(FullSlots(), 3);
}

// The hearts in the corner: faint for each life lost, and a heart hung under them later is
// painted for the lives as they stand.
TEST_F(MatchScene, CornerHeartsShowTheLivesLeftAndTakeInAHeartAddedLater) {
    Launcher().CancelInvokes();
    auto alpha = [](SceneObject* o) { return SceneLookup::ColorOf(o)->GetColor().a; };
    SceneObject& hearts = Get("Lives");
    SceneObject& third = Get("Life3");
    LoseBallNow();
    Advance(0.3);
    ASSERT_EQ(FloorBallFree::Counter, 2);
    EXPECT_EQ(alpha(hearts.Child(0)), 1.f);
    EXPECT_EQ(alpha(hearts.Child(1)), 1.f);
    EXPECT_LT(alpha(&third), 1.f);
    third.SetParent(nullptr);
    Frames(1);
    SceneLookup::SetColor(&third, {1, 1, 1, 1});
    third.SetParent(&hearts);  // back as the third heart, shown full: it must fade again
    Frames(1);
    EXPECT_EQ(hearts.Child(2), &third);
    EXPECT_LT(alpha(&third), 1.f);
}

}  // namespace
}  // namespace pd::test

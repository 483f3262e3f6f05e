#include <algorithm>
#include <cmath>
#include <ostream>
#include <tuple>

#include "match/DunksCounter.h"
#include "match/GamePlay.h"
#include "match/MatchScene.h"

namespace pd::test {
namespace {

// d = paddle x - ball x at the strike, and the sideways factor it gives (0: physics' bounce).
struct Strike {
    float d;
    float factor;
    bool banded;
    friend void PrintTo(const Strike& s, std::ostream* os) { *os << "d " << s.d; }
};

class PaddleBounce : public MatchScene, public ::testing::WithParamInterface<Strike> {};

// A real contact: the ball falls onto the resting paddle at the centre of the field.
TEST_P(PaddleBounce, OffsetPicksTheBand) {
    Launcher().SetEnabled(false);  // no cannon ball in the way; the paddle still bounces
    const Strike s = GetParam();
    const float paddleX = Get("Paddle").Position().x;
    SceneObject& ball = MakeBall(0, {paddleX - s.d, -2.2f, 0});
    ball.GetComponent<Body>()->SetVelocity({0, -4});
    Bounce().RightLeftMove = 99;
    for (int i = 0; i < 60 && Bounce().RightLeftMove == 99; ++i) Frames(1);
    ASSERT_NE(Bounce().RightLeftMove, 99) << "no contact at d = " << s.d;
    const Vec2 v = ball.GetComponent<Body>()->Velocity();
    EXPECT_EQ(Bounce().RightLeftMove, s.factor) << "d = " << s.d;
    if (s.banded) {
        EXPECT_FLOAT_EQ(v.x, s.factor * Step());
        EXPECT_FLOAT_EQ(v.y, Bounce().BallJump);
    } else {
        EXPECT_LT(v.y, Bounce().BallJump * 0.8f) << "the physics' own bounce stands";
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, PaddleBounce,
                         ::testing::Values(Strike{-0.3f, 20, true}, Strike{-0.7f, 40, true},
                                           Strike{-1.1f, 50, true}, Strike{0.3f, -20, true},
                                           Strike{0.7f, -40, true}, Strike{1.1f, -50, true},
                                           Strike{0.2f, 0, false}, Strike{-0.2f, 0, false},
                                           Strike{0.5f, 0, false}, Strike{-0.5f, 0, false},
                                           Strike{1.0f, 0, false}, Strike{-1.0f, 0, false},
                                           Strike{1.3f, 0, false}, Strike{-1.4f, 0, false}));

TEST_F(MatchScene, ACentreStrikeTakesItsPushFromTheSceneList) {
    Launcher().SetEnabled(false);
    const std::vector<int>& list = Bounce().CenterCanonBallValue;
    ASSERT_FALSE(list.empty());
    SceneObject& ball = MakeBall(0, {0.05f, -2.2f, 0});
    Bounce().RightLeftMove = 99;
    for (int i = 0; i < 60 && Bounce().RightLeftMove == 99; ++i) Frames(1);
    EXPECT_NE(std::find(list.begin(), list.end(), static_cast<int>(Bounce().RightLeftMove)),
              list.end());
    const Vec2 v = ball.GetComponent<Body>()->Velocity();
    EXPECT_FLOAT_EQ(v.x, Bounce().RightLeftMove * Step());
    EXPECT_FLOAT_EQ(v.y, Bounce().BallJump);
}

TEST_F(MatchScene, PaddleFollowsTheFingerAtOnceAndStaysWithinItsRange) {
    const Vec2 far = ScreenAt(4.9f, -3.f);
    Press(far.x, far.y);
    Frames(3);
    EXPECT_FLOAT_EQ(Get("Paddle").Position().x, 3.28f);
    EXPECT_FLOAT_EQ(Get("Paddle").Position().y, -3.29f);
    EXPECT_TRUE(GamePlay::GameReset);
    const Vec2 left = ScreenAt(-1.5f, 2.f);
    Move(left.x, left.y);
    Frames(3);  // across the field within the next physics step: no lag
    EXPECT_NEAR(Get("Paddle").Position().x, -1.5f, 0.01f);
    Release();
}

TEST_F(MatchScene, ThePaddleStandsStillAfterTheGameOver) {
    TapScreen();  // the hint goes; the next tap would restart only after a drag
    LoseBalls(3);
    GamePlay::GameReset = false;
    const Vec2 far = ScreenAt(3.f, -3.f);
    Press(far.x, far.y);
    Frames(10);
    EXPECT_FLOAT_EQ(Get("Paddle").Position().x, 0.f);
    EXPECT_FALSE(GamePlay::GameReset);
    Release();
}

// A finger that jumps across the court within one physics step: a ball sunk into the paddle's
// line between the paddle and the finger is struck on the way, not passed through.
TEST_F(MatchScene, AFingerJumpingAcrossStrikesTheBallInThePaddlesWay) {
    TapScreen();
    Launcher().CancelInvokes();  // no cannon balls, but the paddle may move
    if (SceneObject* cannonBall = BallInFlight()) GetScene().Destroy(cannonBall);
    const float lineTop = -3.29f + 0.18f;
    for (const float side : {1.f, -1.f}) {
        for (const float x : {-1.5f, 0.f, 1.5f}) {
            SCOPED_TRACE(testing::Message() << "ball at " << x << ", paddle going " << side);
            const Vec2 from = ScreenAt(-3.28f * side, -3.f);
            Press(from.x, from.y);
            Frames(4);
            SceneObject& ball = MakeBall(0, {x, lineTop + 0.35f - 0.08f, 0});
            const Vec2 to = ScreenAt(3.28f * side, -3.f);
            Move(to.x, to.y);
            Bounce().RightLeftMove = 99;
            Frames(2);
            EXPECT_NE(Bounce().RightLeftMove, 99) << "no strike";
            EXPECT_GT((ball.Position().x - x) * side, 1.f) << "carried along";
            Release();
            GetScene().Destroy(&ball);
            Frames(1);
        }
    }
}

// Tuning: a centre strike sends the ball up and back onto a paddle that has not moved.
TEST_F(MatchScene, ACentreStrikeComesBackWithinReach) {
    Launcher().SetEnabled(false);
    SceneObject& ball = MakeBall(0, {0.05f, -2.2f, 0});
    int strikes = 0;
    for (int i = 0; i < 60 * 4 && strikes < 2; ++i) {
        Bounce().RightLeftMove = 99;
        Frames(1);
        if (Bounce().RightLeftMove != 99) ++strikes;
    }
    ASSERT_EQ(strikes, 2) << "the ball came back to the paddle";
    EXPECT_LT(std::abs(ball.Position().x), 1.0f) << "short of the outer band: it plays on";
}

// Tuning: the push of a side strike carries a ball from the field into the basket on that side.
TEST_F(MatchScene, AnOuterBandStrikeCarriesTheBallIntoTheBasketOnThatSide) {
    Launcher().CancelInvokes();  // no cannon balls, but the paddle may move
    struct Shot {
        float paddleX, d;
        const char* sensor;
    } shots[] = {{0.55f, -1.1f, "DunksCount2"}, {-0.55f, 1.1f, "DunksCount1"}};
    for (const Shot& shot : shots) {
        const int before = DunksCounter::DunksCount;
        const Vec2 at = ScreenAt(shot.paddleX, -3.f);
        Press(at.x, at.y);
        Frames(3);
        Release();
        SceneObject& ball = MakeBall(0, {shot.paddleX - shot.d, -2.3f, 0});
        ball.GetComponent<Body>()->SetVelocity({0, -3});
        Advance(2.5);
        EXPECT_GT(DunksCounter::DunksCount, before) << shot.sensor;
        GetScene().Destroy(&ball);
        Frames(1);
    }
}

// A strike that leaves the bounce to the physics (the paddle's end, a moving paddle's side) or a
// banded strike near the side: the ball ends soon, on the floor (a life) or out at the side (no
// life, and the next ball comes), and never comes to rest anywhere else. Cases are set on the
// right and played mirrored on the left.
struct SideStrike {
    const char* what;
    float paddleFrom, paddleTo;  // the finger's path along the paddle's line
    float fingerSpeed;           // world units a second; 0: there at once
    Vec2 ball, velocity;         // where the ball is made, and how it moves then
    double mustEndWithin;        // seconds by which it must be on the floor or gone
    friend void PrintTo(const SideStrike& s, std::ostream* os) { *os << s.what; }
};

class SideStrikes : public MatchScene,
                    public ::testing::WithParamInterface<std::tuple<SideStrike, float>> {};

TEST_P(SideStrikes, TheBallEndsOnTheFloorOrOutAtTheSide) {
    Launcher().CancelInvokes();  // no cannon ball; the paddle still follows the finger
    const auto& [c, side] = GetParam();
    const float bottom = Camera::Main(GetScene())->ScreenToWorld({0, 0, 0}).y;
    const float paddleY = Get("Paddle").Position().y;

    float finger = side * c.paddleFrom;
    const Vec2 start = ScreenAt(finger, paddleY);
    Press(start.x, start.y);
    Frames(2);
    const ObjectId ball = MakeBall(0, {side * c.ball.x, c.ball.y, 0}).Id();
    GetScene().Get(ball)->GetComponent<Body>()->SetVelocity({side * c.velocity.x, c.velocity.y});

    float lowest = c.ball.y;
    double ended = -1;
    bool outAtSide = false;
    for (int frame = 0; frame < 60 * 8 && ended < 0; ++frame) {
        const float to = side * c.paddleTo;
        const float reach = c.fingerSpeed > 0 ? c.fingerSpeed / 60.f : 100.f;
        finger += std::clamp(to - finger, -reach, reach);
        const Vec2 at = ScreenAt(finger, paddleY);
        Move(at.x, at.y);
        Frames(1);
        const SceneObject* b = GetScene().Get(ball);
        outAtSide = !b;
        if (!b || !b->CompareTag("Ball")) {
            ended = frame / 60.0;
            break;
        }
        lowest = std::min(lowest, b->Position().y);
    }
    Release();
    EXPECT_GE(lowest, bottom) << "the ball left the screen at the bottom";
    if (const SceneObject* b = GetScene().Get(ball); ended < 0 && b) {
        ADD_FAILURE() << "the ball came to rest off the floor, at " << b->Position().x << ", "
                      << b->Position().y;
    }
    EXPECT_LE(ended, c.mustEndWithin);
    if (outAtSide) {
        Advance(0.6);
        EXPECT_EQ(FloorBallFree::Counter, 3) << "a ball out at the side costs no life";
        EXPECT_NE(BallInFlight(), nullptr) << "the next ball comes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SideStrikes,
    ::testing::Combine(
        ::testing::Values(
            // The paddle's end, moving at a quick finger's pace, meets a ball beside it.
            SideStrike{"end swat at 14 per s", 0.f, 3.28f, 14.f, {1.9f, -3.29f}, {0, 0}, 6},
            SideStrike{"end swat at 8 per s", -1.f, 3.28f, 8.f, {1.2f, -3.2f}, {0, -1}, 6},
            // A fast swipe: the court crossed in a sixth of a second.
            SideStrike{"end swat, a fast swipe", -3.28f, 3.28f, 40.f, {0.6f, -3.29f}, {0, 0}, 6},
            // Dropped off the basket's board onto the corner of a paddle at the end of its range.
            SideStrike{"corner of a resting paddle", 3.28f, 3.28f, 0, {4.61f, -1.5f}, {0, -7}, 6},
            // A middle band near the side sends the ball out over the basket.
            SideStrike{"banded strike near the side", 2.93f, 2.93f, 0, {3.47f, -2.2f}, {0, -4}, 6},
            // Laid on the paddle's corner at rest: it must slide off, not balance there.
            SideStrike{"at rest on the corner", 3.28f, 3.28f, 0, {4.52f, -2.75f}, {0, 0}, 2},
            // Between the paddle's farthest end and the side: room to fall through to the floor.
            SideStrike{
                "between the paddle and the side", 3.28f, 3.28f, 0, {4.9f, -2.4f}, {0, 0}, 2},
            // Dropped onto the top of the basket's board by the side: it rolls off.
            SideStrike{"onto the board's top", 0.f, 0.f, 0, {4.98f, 2.6f}, {0, 0}, 4}),
        ::testing::Values(1.f, -1.f)));

}  // namespace
}  // namespace pd::test

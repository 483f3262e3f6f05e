#include <algorithm>
#include <cmath>
#include <ostream>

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

}  // namespace
}  // namespace pd::test

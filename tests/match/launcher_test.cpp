#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

#include "game/GameRegistry.h"
#include "match/BallDestroy.h"
#include "match/MatchScene.h"

namespace pd::test {
namespace {

class LaunchCycle : public MatchScene {
protected:
    // Kind of each of the next n launches: 2 for the two-point ball, 1 for the ordinary one.
    std::vector<int> LaunchKinds(int n) {
        std::vector<int> kinds;
        for (int i = 0; i < n; ++i) {
            SceneObject& ball = NextBall();
            kinds.push_back(ball.ChildCount() == 1 ? 2 : 1);
            Teleport(ball, {7, -3, 0});
            Frames(2);
        }
        return kinds;
    }
};

TEST_F(LaunchCycle, TwoPointBallOnLaunchesFourEightAndTwelveAndTheCycleSurvivesARestart) {
    std::vector<int> kinds = LaunchKinds(6);
    // Launches 7, 8, 9 are lost to the floor; the round ends and a tap starts the next.
    for (int i = 0; i < 3; ++i) {
        kinds.push_back(NextBall().ChildCount() == 1 ? 2 : 1);
        LoseBall();
        Advance(0.3);
    }
    ASSERT_EQ(FloorBallFree::Counter, 0);
    TapScreen();
    ASSERT_TRUE(LogHas("MultiplePress"));
    for (int k : LaunchKinds(17)) kinds.push_back(k);
    std::vector<int> expected;
    for (int launch = 1; launch <= 26; ++launch) {
        const int inCycle = (launch - 1) % 13 + 1;
        expected.push_back(inCycle == 4 || inCycle == 8 || inCycle == 12 ? 2 : 1);
    }
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(Launcher().CounterForBall, 0);
}

TEST_F(LaunchCycle, StackedRequestsLaunchOneBall) {
    SceneObject& first = NextBall();
    Teleport(first, {-7, -3, 0});  // the side exit asks for the next ball
    Frames(2);
    Launcher().GenerationDelay();
    Launcher().GenerationDelay();
    Advance(0.6);
    EXPECT_EQ(Launcher().Object().ChildCount(), 1u);
    EXPECT_EQ(LogCount("skjklfjals"), 4);  // every request tried; only one found the launcher empty
    EXPECT_EQ(LogCount("2 Dafa aya hai."), 4);
}

TEST_F(LaunchCycle, ARequestThatComesDueAfterTheGameOverLaunchesNothing) {
    LoseBalls(3);
    Advance(2);
    EXPECT_EQ(Launcher().Object().ChildCount(), 0u);
    EXPECT_FALSE(Launcher().IsEnabled());
}

TEST_F(LaunchCycle, LaunchPointsOneAndTwoFireSidewaysAndTheOthersDrop) {
    const std::vector<Vec2> fired{{0, 0}, {3, -1}, {-3, -1}};  // by launch point
    std::set<size_t> seen;
    for (int i = 0; i < 30 && seen.size() < 3; ++i) {
        Launcher().Invoke(&BallGenerate::BallGen, 0.f);
        Frames(1);  // the launch comes after this frame's physics: nothing has moved it yet
        SceneObject& ball = *BallInFlight();
        const Vec2 at = ball.Position().XY();
        for (size_t p = 0; p < Launcher().BallPos.size(); ++p) {
            if (!(Launcher().BallPos[p] == at)) continue;
            seen.insert(p);
            EXPECT_EQ(ball.GetComponent<Body>()->Velocity(), fired[p]) << "launch point " << p;
        }
        Teleport(ball, {7, -3, 0});
        Frames(2);
    }
    EXPECT_EQ(seen.size(), 3u);
}

// Every launch can be met by a finger at a human pace (8 units a second) from where the paddle
// rests when the match starts: the ball's real flight, walls and baskets included, to the height
// at which it meets the paddle's line.
TEST_F(LaunchCycle, EveryLaunchPointCanBeReachedAtAHumanFingerSpeed) {
    constexpr float kFinger = 8.f, kReach = 1.205f;  // outermost band of the paddle's strike
    SceneObject& paddle = Get("Paddle");
    const float rest = paddle.Position().x;
    const float contactY = paddle.Position().y + 0.18f + 0.35f;  // paddle's top, a ball's radius
    std::set<size_t> seen;
    for (int i = 0; i < 40 && seen.size() < Launcher().BallPos.size(); ++i) {
        Launcher().Invoke(&BallGenerate::BallGen, 0.f);
        Frames(1);
        SceneObject& ball = *BallInFlight();
        const Vec2 from = ball.Position().XY();
        size_t point = 0;
        while (point < Launcher().BallPos.size() && !(Launcher().BallPos[point] == from)) ++point;
        ASSERT_LT(point, Launcher().BallPos.size());
        double t = 0;
        while (ball.Position().y > contactY && t < 5) {
            Frames(1);
            t += 1.0 / 60;
        }
        const float travel = std::max(0.f, std::abs(ball.Position().x - rest) - kReach);
        if (seen.insert(point).second) {
            EXPECT_LE(travel, kFinger * static_cast<float>(t))
                << "launch point " << point << ": " << travel << " units in " << t << " s";
        }
        Teleport(ball, {7, -3, 0});
        Frames(2);
    }
    EXPECT_EQ(seen.size(), Launcher().BallPos.size());
}

// Played by the built-in player, as a round goes: a ball it fails to send into a basket may fly
// out past a cannon. It is gone without costing a life, and the next ball comes.
TEST_F(MatchScene, ABallPlayedOutAtTheSideCostsNoLifeAndTheNextComes) {
    StartAutoplay(GetEngine());
    ObjectId flying{};
    int lives = 0;
    bool out = false;
    for (int frame = 0; frame < 60 * 120 && !out; ++frame) {
        Frames(1);
        const SceneObject* ball = BallInFlight();
        if (flying != ObjectId{} && (!ball || ball->Id() != flying) &&
            std::find(Launcher().Balls.begin(), Launcher().Balls.end(), flying) ==
                Launcher().Balls.end()) {
            out = true;  // it left the court, and not onto the floor
            continue;
        }
        flying = ball ? ball->Id() : ObjectId{};
        lives = FloorBallFree::Counter;
    }
    ASSERT_TRUE(out) << "no ball went out at the side in two minutes";
    EXPECT_EQ(GetScene().Get(flying), nullptr);
    const int floorHits = LogCount("Life Number is " + std::to_string(lives));
    Advance(0.6);
    EXPECT_EQ(FloorBallFree::Counter, lives);
    EXPECT_EQ(LogCount("Life Number is " + std::to_string(lives)), floorHits);
    ASSERT_NE(BallInFlight(), nullptr) << "the next ball was launched";
    EXPECT_NE(BallInFlight()->Id(), flying);
}

// (x, y) of a ball, and whether the side exit takes it. Every bound is strict.
struct Exit {
    float x, y;
    bool gone;
    friend void PrintTo(const Exit& e, std::ostream* os) {
        *os << "(" << e.x << ", " << e.y << ")";
    }
};
class SideExit : public MatchScene, public ::testing::WithParamInterface<Exit> {};

TEST_P(SideExit, TakesOnlyBallsPastSixAndBelowTheBaskets) {
    SceneObject* probe = GetScene().CreateObject("Probe");
    probe->AddComponent<BallDestroy>();
    probe->SetPosition({GetParam().x, GetParam().y, 0});
    const ObjectId id = probe->Id();
    Frames(2);
    EXPECT_EQ(GetScene().Get(id) == nullptr, GetParam().gone)
        << GetParam().x << ", " << GetParam().y;
}

INSTANTIATE_TEST_SUITE_P(Bounds, SideExit,
                         ::testing::Values(Exit{-6.f, -3.f, false}, Exit{-6.01f, -3.f, true},
                                           Exit{6.f, -5.f, false}, Exit{6.01f, -5.f, true},
                                           Exit{7.f, -2.59f, false}, Exit{7.f, -2.6f, true},
                                           Exit{-9.f, 4.f, false}, Exit{0.f, -9.f, false}));

}  // namespace
}  // namespace pd::test

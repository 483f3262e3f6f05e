/*
 * Plays the Demo scene headlessly through the engine fixture and checks it by its effects:
 * positions, the hoop count, the score text and the sounds logged. The fixture registers the demo
 * components before it loads the scene that uses them. Input arrives either as direct touches in
 * screen pixels or as a parsed script that the engine plays while time advances.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/app/DemoCounter.h"
#include "platform/app/DemoPaddle.h"
#include "platform/app/InputScript.h"
#include "platform/app/PlatformComponents.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Text.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

class DemoScene : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterDemoComponents(GetEngine().Registry());
        LoadScene("Demo");
    }
    Vec2 ToScreen(Vec3 world) { return Camera::Main(GetScene())->WorldToScreen(world).XY(); }
    DemoCounter& Counter() { return *Get("Hoop").GetComponent<DemoCounter>(); }
    std::string Score() { return Get("Score").GetComponent<Text>()->GetText(); }
    int Sounds(const std::string& clip) {
        int n = 0;
        for (const auto& e : GetEngine().Audio().Events()) n += e.clip == clip;
        return n;
    }
    void Play(const std::string& text, double seconds) {
        std::string error;
        auto script = InputScript::Parse(text, "demo.txt", error);
        ASSERT_TRUE(script) << error;
        // The engine holds a plain pointer to this local script, so it must be cleared below
        // before the script goes out of scope.
        GetEngine().SetScript(&*script);
        Advance(seconds);
        GetEngine().SetScript(nullptr);
    }
};

TEST_F(DemoScene, BallBouncesOnThePaddleAndTheHoopCounts) {
    Advance(5);
    const auto& paddle = *Get("Paddle").GetComponent<DemoPaddle>();
    EXPECT_GE(paddle.Bounces(), 1);
    EXPECT_EQ(Sounds("BallSoundEffect"), paddle.Bounces());
    EXPECT_GE(Counter().Count(), 1);
    EXPECT_EQ(Sounds("BasketSound"), Counter().Count());
    EXPECT_EQ(Score(), "Hoops: " + std::to_string(Counter().Count()));
    // The walls keep the ball on the screen, missed or not.
    const Vec3 ball = Get("Ball").Position();
    // Half the view's width: 9.07 half-high on a 1080 by 1920 view gives 9.07 * 1080 / 1920 = 5.1.
    EXPECT_LT(std::abs(ball.x), 5.1f);
    EXPECT_GT(ball.y, -9.07f);
    EXPECT_LT(ball.y, 9.07f);
}

TEST_F(DemoScene, PaddleFollowsTheTouchAlongItsLineWithinItsLimits) {
    const Vec2 right = ToScreen({3, 2, 0});  // the height of the touch does not matter
    Press(right.x, right.y);
    Advance(0.5);
    EXPECT_NEAR(Get("Paddle").Position().x, 3.f, 0.01f);
    EXPECT_FLOAT_EQ(Get("Paddle").Position().y, -6.f);
    Move(0, right.y);  // the far left edge of the screen is past the paddle's limit
    Advance(0.5);
    EXPECT_NEAR(Get("Paddle").Position().x, -3.9f, 0.01f);
    Release();
    Advance(0.5);
    EXPECT_NEAR(Get("Paddle").Position().x, -3.9f, 0.01f);
}

TEST_F(DemoScene, ClickOnTheResetButtonZeroesTheCountAndLeavesThePaddle) {
    Advance(1);
    // Without a count above zero first, the zero after the click would prove nothing.
    ASSERT_GE(Counter().Count(), 1);
    const float paddleX = Get("Paddle").Position().x;
    // Script times are on the engine's clock, which already stands at 1 s, so the click lands 0.2
    // s into this 0.3 s run.
    Play("1.2 click ResetButton\n", 0.3);
    EXPECT_EQ(Counter().Count(), 0);
    EXPECT_EQ(Score(), "Hoops: 0");
    EXPECT_EQ(Sounds("buttonClick"), 1);
    EXPECT_FLOAT_EQ(Get("Paddle").Position().x, paddleX);
}

TEST_F(DemoScene, ClickOnAWorldObjectAimsThroughTheMainCamera) {
    Play("0 click Paddle\n", 1.0 / 60);  // one frame: down, and the up already handed over
    const Input& input = GetEngine().GetInput();
    EXPECT_FALSE(input.TouchHeld());
    // The paddle at (0, -6) under a camera 9.07 units half-high on a 1920-pixel view.
    EXPECT_NEAR(input.TouchPosition().x, 540.f, 0.5f);
    // Input's Y grows upward from the bottom: 960 - 635.1 is about 324.9, below the middle as the
    // paddle is.
    EXPECT_NEAR(input.TouchPosition().y, 960.f - 6.f * 1920.f / (2 * 9.07f), 0.5f);
}

}  // namespace
}  // namespace pd

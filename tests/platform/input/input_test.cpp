#include <gtest/gtest.h>

#include "platform/input/GameView.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"

namespace pd {
namespace {

TEST(GameViewFit, FillsPhoneShapesAndLetterboxesBeyond) {
    struct Case {
        int ow, oh, ww, wh;
        GameView want;  // x, y, w, h, then the output size
    };
    const Case cases[] = {
        {540, 960, 540, 960, {0, 0, 540, 960, 540, 960}},        // exact
        {1000, 960, 1000, 960, {230, 0, 540, 960, 1000, 960}},   // too wide: bars left and right
        {540, 1170, 540, 1170, {0, 0, 540, 1170, 540, 1170}},    // 9:19.5 fills
        {540, 1200, 540, 1200, {0, 0, 540, 1200, 540, 1200}},    // 9:20 fills
        {540, 1300, 540, 1300, {0, 20, 540, 1260, 540, 1300}},   // past 9:21: bars top and bottom
        {1080, 1920, 540, 960, {0, 0, 1080, 1920, 1080, 1920}},  // high DPI: 2 pixels a point
    };
    for (const auto& c : cases) {
        const GameView v = GameView::Fit(c.ow, c.oh, c.ww, c.wh);
        EXPECT_EQ(v.x, c.want.x) << c.ow << "x" << c.oh;
        EXPECT_EQ(v.y, c.want.y) << c.ow << "x" << c.oh;
        EXPECT_EQ(v.w, c.want.w) << c.ow << "x" << c.oh;
        EXPECT_EQ(v.h, c.want.h) << c.ow << "x" << c.oh;
    }
}

// After a resize the view keeps the shape the game started with, letterboxed in the window.
TEST(GameViewFit, ALaterFitKeepsTheGamesShape) {
    const GameView first = GameView::Fit(540, 1200, 540, 1200);  // 9:20
    const GameView later = GameView::Fit(540, 960, 540, 960, first.gameW, first.gameH);
    EXPECT_EQ(later.h, 960);
    EXPECT_EQ(later.w, 432);
    EXPECT_EQ(later.x, 54);
    EXPECT_EQ(later.gameW, 540);
    EXPECT_EQ(later.gameH, 1200);
}

TEST(GameViewFit, WindowPointsBecomeViewPixelsFromTheBottomLeft) {
    // A high-DPI window of 500x480 points, 1000x960 pixels: the view is 540x960 at x 230.
    const GameView v = GameView::Fit(1000, 960, 500, 480);
    const Vec2 topLeft = v.FromWindowPoint(115, 0);
    EXPECT_FLOAT_EQ(topLeft.x, 0);
    EXPECT_FLOAT_EQ(topLeft.y, 960);
    const Vec2 fromFinger = v.FromNormalized(0.5f, 1.f);  // bottom centre of the window
    EXPECT_FLOAT_EQ(fromFinger.x, 270);
    EXPECT_FLOAT_EQ(fromFinger.y, 0);
    EXPECT_FALSE(v.Contains(v.FromWindowPoint(10, 10)));  // on the left bar
}

TEST(GameViewFit, AResizedWindowShowsTheSameGameScreenScaled) {
    // The game started at 540x960; the window is now 2000x3000, its view 1687x3000 at x 156.
    const GameView v = GameView::Fit(2000, 3000, 2000, 3000, 540, 960);
    EXPECT_EQ(v.x, 156);
    EXPECT_EQ(v.w, 1687);
    const Vec2 bottomRight = v.FromWindowPoint(156 + 1687, 3000);
    EXPECT_NEAR(bottomRight.x, 540, 0.01);
    EXPECT_NEAR(bottomRight.y, 0, 0.01);
    const Vec2 centre = v.FromNormalized(0.5f, 0.5f);
    EXPECT_NEAR(centre.x, 270, 0.5);
    EXPECT_NEAR(centre.y, 480, 0.5);
    EXPECT_TRUE(v.Contains(centre));
    // Shrunk to a sliver, the mapping still lands inside the game's screen.
    const GameView tiny = GameView::Fit(1, 3000, 1, 3000, 540, 960);
    EXPECT_TRUE(tiny.Contains(tiny.Clamp(tiny.FromNormalized(1.f, 0.f))));
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

class SdlInputTest : public ::testing::Test {
protected:
    SdlInputTest() { sdl_.SetView(GameView::Fit(540, 960, 540, 960)); }
    Input input_;
    SdlInput sdl_{input_};
};

TEST_F(SdlInputTest, FingerDragsThePrimaryTouch) {
    sdl_.Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f));
    EXPECT_TRUE(input_.TouchBegan());
    EXPECT_FLOAT_EQ(input_.TouchPosition().x, 270);
    EXPECT_FLOAT_EQ(input_.TouchPosition().y, 720);  // a quarter down is three quarters up
    input_.EndFrame();
    sdl_.Handle(Finger(SDL_FINGERMOTION, 1, 2.f, 0.5f));  // dragged off the window: clamped
    EXPECT_FALSE(input_.TouchBegan());
    EXPECT_FLOAT_EQ(input_.TouchPosition().x, 540);
    EXPECT_FLOAT_EQ(input_.TouchPosition().y, 480);
    sdl_.Handle(Finger(SDL_FINGERUP, 1, 1.f, 0.5f));
    EXPECT_TRUE(input_.TouchEnded());
    EXPECT_FALSE(input_.TouchHeld());
}

TEST_F(SdlInputTest, MouseEventsAreNotCountedTwice) {
    // A phone's touch arrives as a finger and again as a mouse press.
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.which = SDL_TOUCH_MOUSEID;
    mouse.button.x = 10;
    mouse.button.y = 10;
    EXPECT_TRUE(sdl_.Handle(mouse));
    EXPECT_FALSE(input_.TouchHeld());
}

TEST_F(SdlInputTest, TouchOnTheBarsIsIgnored) {
    sdl_.SetView(GameView::Fit(1000, 960, 1000, 960));
    sdl_.Handle(Finger(SDL_FINGERDOWN, 1, 0.05f, 0.5f));
    EXPECT_FALSE(input_.TouchHeld());
    sdl_.Handle(Finger(SDL_FINGERUP, 1, 0.05f, 0.5f));
    EXPECT_FALSE(input_.TouchEnded());
}

TEST_F(SdlInputTest, BackKeyAndEscapeKeepTheirOwnHeldState) {
    for (SDL_Scancode sc : {SDL_SCANCODE_AC_BACK, SDL_SCANCODE_ESCAPE}) {
        EXPECT_TRUE(sdl_.Handle(Key(SDL_KEYDOWN, sc)));
        EXPECT_TRUE(input_.BackPressed());
        EXPECT_TRUE(input_.BackHeld());
        input_.EndFrame();
        sdl_.Handle(Key(SDL_KEYDOWN, sc, true));  // auto-repeat is not a second press
        EXPECT_FALSE(input_.BackPressed());
        EXPECT_TRUE(input_.BackHeld());
        sdl_.Handle(Key(SDL_KEYUP, sc));
        EXPECT_FALSE(input_.BackHeld());
        input_.EndFrame();
    }
    EXPECT_FALSE(sdl_.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_A)));
}

TEST(InputFingers, MultiTouchOffCountsOnlyTheFirstFinger) {
    Input input;
    input.SetMultiTouch(false);
    input.FingerDown(1, {100, 100});
    input.FingerDown(2, {400, 400});
    EXPECT_EQ(input.TouchCount(), 1);
    input.FingerMove(2, {450, 450});
    EXPECT_FLOAT_EQ(input.TouchPosition().x, 100);
    input.EndFrame();
    input.FingerUp(1);
    EXPECT_TRUE(input.TouchEnded());
    EXPECT_FALSE(input.TouchHeld());  // the second finger never counted, so it takes nothing over
    input.FingerUp(2);
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST(InputFingers, MultiTouchOnHandsThePrimaryToTheNextFinger) {
    Input input;
    input.FingerDown(1, {100, 100});
    input.FingerDown(2, {400, 400});
    EXPECT_EQ(input.TouchCount(), 2);
    input.FingerMove(2, {420, 420});
    EXPECT_FLOAT_EQ(input.TouchPosition().x, 100);  // only the primary moves the touch
    input.EndFrame();
    input.FingerUp(1);
    EXPECT_TRUE(input.TouchEnded());
    EXPECT_TRUE(input.TouchBegan());
    EXPECT_TRUE(input.TouchHeld());
    EXPECT_FLOAT_EQ(input.TouchPosition().x, 420);
}

TEST(InputFingers, TapWithinOneFrameStillBeginsAndEnds) {
    Input input;
    input.FingerDown(7, {10, 10});
    input.FingerUp(7);
    EXPECT_TRUE(input.TouchBegan());
    EXPECT_TRUE(input.TouchEnded());
    EXPECT_FALSE(input.TouchHeld());
    input.EndFrame();
    EXPECT_FALSE(input.TouchBegan());
    EXPECT_FALSE(input.TouchEnded());
}

TEST(InputFingers, CancelAllLetsGoOfEverything) {
    Input input;
    input.FingerDown(1, {10, 10});
    input.Back(true);
    input.CancelAll();
    EXPECT_FALSE(input.TouchHeld());
    EXPECT_FALSE(input.BackHeld());
    EXPECT_EQ(input.TouchCount(), 0);
}

// While new touches are ignored, what lands then stays ignored for its whole life, by finger or
// by a script's press; a touch already down goes on, and so does the back key.
TEST(InputFingers, TouchesBegunWhileIgnoredStayIgnoredUntilTheyLift) {
    Input input;
    input.FingerDown(1, {100, 100});  // down before: carries on
    input.SetNewTouchesIgnored(true);
    input.FingerDown(2, {400, 400});
    input.Back(true);
    EXPECT_TRUE(input.BackPressed());
    EXPECT_EQ(input.TouchCount(), 1);
    input.SetNewTouchesIgnored(false);
    input.EndFrame();
    input.FingerUp(1);
    EXPECT_TRUE(input.TouchEnded());
    EXPECT_FALSE(input.TouchHeld()) << "finger 2 landed while ignored: it takes nothing over";
    input.FingerMove(2, {410, 410});
    input.FingerUp(2);
    input.FingerDown(2, {300, 300});  // the same id landing anew counts
    EXPECT_TRUE(input.TouchHeld());
    input.FingerUp(2);

    input.EndFrame();
    input.SetNewTouchesIgnored(true);
    input.Press({50, 50});
    input.SetNewTouchesIgnored(false);
    input.Press({60, 60});  // the same touch, still down
    input.Move({70, 70});
    EXPECT_FALSE(input.TouchBegan());
    EXPECT_FALSE(input.TouchHeld());
    input.Release();
    EXPECT_FALSE(input.TouchEnded());
    input.Press({80, 80});
    EXPECT_TRUE(input.TouchBegan());
}

}  // namespace
}  // namespace pd

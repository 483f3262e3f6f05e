#include "match/GamePlay.h"
#include "match/MatchScene.h"
#include "platform/render/RectTransform.h"

namespace pd::test {
namespace {

class TouchScene : public MatchScene {
protected:
    Vec2 CentreOf(const std::string& name) {
        return Get(name).GetComponent<RectTransform>()->ScreenRect().Center();
    }
    float PaddleX() { return Get("Paddle").Position().x; }
};

// A touch that begins on the invitation or a button is that element's alone: dragged across
// the court it neither steers the paddle nor ends the hint, and its tap does not count.
TEST_F(TouchScene, ATouchBegunOnAPopupOrAButtonIsNotTheGames) {
    LeavePopups();
    Advance(3.2);
    ASSERT_NE(Find("NotNow"), nullptr) << "the invitation is up";
    // The invitation's backdrop, its "Not now" (lifted on it: answered), then the home button
    // with the invitation gone (lifted on the court: nothing pressed).
    for (const char* start : {"Dim", "NotNow", "HomeButton"}) {
        const float before = PaddleX();
        const Vec2 at = CentreOf(start);
        Press(at.x, at.y);
        Frames(2);
        const Vec2 court = ScreenAt(3, -3.29f);
        Move(court.x, court.y);
        Frames(4);
        EXPECT_EQ(PaddleX(), before) << start;
        EXPECT_EQ(Alpha("Pointer"), 1.f) << start << ": the hint stays";
        EXPECT_FALSE(GamePlay::GameReset) << start;
        if (std::string(start) == "NotNow") Move(at.x, at.y);
        Frames(1);
        Release();
        Frames(2);
    }
    EXPECT_EQ(Find("NotNow"), nullptr) << "answered";
    EXPECT_EQ(GetScene().Name(), "GamePlay");
}

// The other way round: a drag begun on the court keeps the paddle through the buttons it
// passes, and lifting it over one presses nothing.
TEST_F(TouchScene, ATouchBegunOnTheCourtStaysThePaddlesUntilItEnds) {
    const Vec2 court = ScreenAt(-1, -3.29f);
    Press(court.x, court.y);
    Frames(3);
    EXPECT_EQ(Alpha("Pointer"), 0.f);
    const Vec2 home = CentreOf("HomeButton");
    Move(home.x, home.y);
    Frames(3);
    EXPECT_LT(PaddleX(), -2.f) << "followed the finger to the button's side";
    Release();
    Frames(2);
    EXPECT_EQ(GetScene().Name(), "GamePlay");
}

}  // namespace
}  // namespace pd::test

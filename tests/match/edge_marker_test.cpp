#include <ostream>

#include "match/MatchScene.h"
#include "platform/render/Sprite.h"

namespace pd::test {
namespace {

// Where the ball in flight is put, as a share of the view from its centre (1: on the edge), and
// where the marker must then be: at the edge named, or nowhere while the ball can be seen.
struct Placement {
    const char* what;
    float x, y;        // the ball, in halves of the view's width and height from its centre
    const char* edge;  // "top", "bottom", "left", "right", or null: no marker
    friend void PrintTo(const Placement& p, std::ostream* os) { *os << p.what; }
};

class EdgeMarker : public MatchScene, public ::testing::WithParamInterface<Placement> {};

TEST_P(EdgeMarker, ShowsTheBallOutOfViewAtTheNearestEdge) {
    const Placement c = GetParam();
    const Camera& cam = *Camera::Main(GetScene());
    const Vec3 low = cam.ScreenToWorld({0, 0, 0});
    const Vec3 high = cam.ScreenToWorld(
        {static_cast<float>(cam.PixelWidth()), static_cast<float>(cam.PixelHeight()), 0});
    const Vec3 mid = (low + high) * 0.5f;
    const Vec3 half = (high - low) * 0.5f;
    SceneObject& ball = NextBall();
    Teleport(ball, {mid.x + c.x * half.x, mid.y + c.y * half.y, 0});
    Frames(1);
    const Vec3 p = ball.Position();
    SceneObject* marker = Find("EdgeMarker");
    if (!c.edge) {
        EXPECT_EQ(marker, nullptr) << "the ball is in view";
        return;
    }
    ASSERT_NE(marker, nullptr);
    const Vec3 m = marker->Position();
    const std::string edge = c.edge;
    const auto* sprite = marker->GetComponent<Sprite>();
    // On the view, near its edge, and level with the ball along that edge unless the ball is
    // beyond a corner.
    EXPECT_GT(m.x, low.x);
    EXPECT_LT(m.x, high.x);
    EXPECT_GT(m.y, low.y);
    EXPECT_LT(m.y, high.y);
    if (edge == "top" || edge == "bottom") {
        if (p.x > low.x + 1 && p.x < high.x - 1) {
            EXPECT_NEAR(m.x, p.x, 1e-3f);
        }
        EXPECT_LT(edge == "top" ? high.y - m.y : m.y - low.y, 1.f);
        EXPECT_EQ(sprite->SpriteName(),
                  edge == "top" ? "Gameplay/EdgeMarkerTop" : "Gameplay/EdgeMarkerBottom");
    } else {
        if (p.y > low.y + 1 && p.y < high.y - 1) {
            EXPECT_NEAR(m.y, p.y, 1e-3f);
        }
        EXPECT_LT(edge == "right" ? high.x - m.x : m.x - low.x, 1.f);
        EXPECT_EQ(sprite->SpriteName(), "Gameplay/EdgeMarkerSide");
        EXPECT_EQ(sprite->flipX, edge == "left");
    }
    EXPECT_EQ(SceneLookup::FindInTree(marker, "MarkerBall")->GetComponent<Sprite>()->SpriteName(),
              ball.GetComponent<Sprite>()->SpriteName());
}

INSTANTIATE_TEST_SUITE_P(Places, EdgeMarker,
                         ::testing::Values(Placement{"in the middle", 0, 0, nullptr},
                                           // Half out at the side: part of it still shows.
                                           Placement{"on the right edge", 1.f, 0.2f, nullptr},
                                           Placement{"past the right edge", 1.25f, 0.3f, "right"},
                                           Placement{"past the left edge", -1.4f, -0.1f, "left"},
                                           Placement{"above the top", 0.4f, 1.1f, "top"},
                                           Placement{"below the bottom", -0.3f, -1.1f, "bottom"},
                                           // Past two edges: the one it is farther past wins.
                                           Placement{"high and far right", 2.f, 1.05f, "right"},
                                           Placement{"far above, a little left", -1.02f, 1.5f,
                                                     "top"}));

// The marker follows the ball in flight only: gone with the ball, and not for balls on the floor.
TEST_F(MatchScene, TheEdgeMarkerGoesWithTheBall) {
    SceneObject& ball = NextBall();
    Teleport(ball, {5.9f, 2, 0});
    Frames(1);
    ASSERT_NE(Find("EdgeMarker"), nullptr);
    Teleport(ball, {7, -3, 0});  // out at the side
    Frames(2);
    EXPECT_EQ(Find("EdgeMarker"), nullptr);

    SceneObject& next = NextBall();
    Teleport(next, {0, -6.2f, 0});
    Frames(3);
    ASSERT_FALSE(next.CompareTag("Ball"));
    Teleport(next, {5.9f, 2, 0});  // a lost ball is no longer in play
    Frames(1);
    EXPECT_EQ(Find("EdgeMarker"), nullptr);
}

}  // namespace
}  // namespace pd::test

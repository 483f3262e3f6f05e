/*
 * Checks how UI elements are placed on the screen and which of them a touch finds. Each test loads
 * a small scene from JSON, sets a screen size where it matters, and compares the rectangles,
 * pivots or walk order with values worked out by hand. Placement goes down from the canvas: its
 * scale factor turns layout units into pixels, then each element is placed by its anchors, pivot,
 * size and object scale within its parent. The touch tests build on the same walk, where what
 * comes later is drawn on top and found first. Rectangles have their origin at the bottom left,
 * with y going up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/render/Ui.h"
#include "platform/tween/Tween.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

class CanvasTest : public test::EngineFixture {
protected:
    // The rectangle is in screen pixels and worked out for the current screen size, so it has to
    // be asked for again after a resize. The named object must exist and have a RectTransform, as
    // the pointer is used unchecked.
    RectTransform::Rect RectOf(const std::string& name) {
        return Get(name).GetComponent<RectTransform>()->ScreenRect();
    }
};

// The layout is made for 1080x1920. A match of 0 follows the width, 1 the height, and values
// between blend the logarithms of the two ratios. For 1080x2340 at 0.5 the ratios are 1 and
// 1.21875, giving sqrt(1.21875), about 1.104; a plain average would give 1.109 and fail.
TEST_F(CanvasTest, ScaleBlendsWidthAndHeightInLogSpace) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "UI", "components": {"Canvas": {}}}]})");
    Canvas& canvas = *Get("UI").GetComponent<Canvas>();
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {
        {1080, 1920, 0.5f, 1.f},
        {540, 960, 0.5f, 0.5f},
        {1080, 2340, 0.f, 1.f},
        {1080, 2340, 1.f, 2340.f / 1920.f},
        {1080, 2340, 0.5f, std::sqrt(2340.f / 1920.f)},
        {1440, 1920, 0.5f, std::sqrt(1440.f / 1080.f)},
    };
    for (const auto& c : cases) {
        GetEngine().SetScreenSize(c.w, c.h);
        // Both the screen size and the match change without a frame being run, so the scale factor
        // must follow their current values.
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-5) << c.w << "x" << c.h << " " << c.match;
    }
}

// The canvases drawn are found once per change of the scene's parts: one made, removed or
// destroyed since the last frame shows at once.
TEST_F(CanvasTest, DrawnCanvasesFollowCanvasesMadeRemovedAndDestroyed) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "UI", "components": {"Canvas": {}}}]})");
    Scene& scene = GetScene();
    EXPECT_EQ(Canvas::Drawn(scene).size(), 1u);
    SceneObject* second = scene.CreateObject("Second");
    Canvas* made = second->AddComponent<Canvas>();
    // The order is changed after the component was added but before the list is asked for. With -1
    // the new canvas must come before the one from the scene, although it was made later.
    made->order = -1;
    ASSERT_EQ(Canvas::Drawn(scene).size(), 2u);
    EXPECT_EQ(Canvas::Drawn(scene).front(), made);
    second->RemoveComponent(made);
    // No frame has run since the removal, so a list kept from the earlier call would still hold
    // the removed canvas.
    EXPECT_EQ(Canvas::Drawn(scene).size(), 1u);
    Frames(1);
    SceneObject* third = scene.CreateObject("Third");
    third->AddComponent<Canvas>();
    EXPECT_EQ(Canvas::Drawn(scene).size(), 2u);
    scene.Destroy(third);
    // Destroy is checked only after a frame has run, unlike RemoveComponent above, which has to
    // show at once.
    Frames(1);
    ASSERT_EQ(Canvas::Drawn(scene).size(), 1u);
    // The count alone could be right with the wrong canvas left over, so the survivor is checked
    // to be the one from the scene.
    EXPECT_EQ(&Canvas::Drawn(scene).front()->Object(), &Get("UI"));
}

// Nine buttons the way a menu places them: each corner and edge, and the middle.
constexpr const char* kNineButtons = R"({"scene": "T", "objects": [{"name": "UI",
  "components": {"Canvas": {}}, "children": [
    {"name": "BottomLeft", "components": {"RectTransform": {"anchorMin": [0, 0],
      "anchorMax": [0, 0], "pivot": [0, 0], "position": [40, 40], "size": [240, 140]}}},
    {"name": "Bottom", "components": {"RectTransform": {"anchorMin": [0.5, 0],
      "anchorMax": [0.5, 0], "pivot": [0.5, 0], "position": [0, 40], "size": [480, 160]}}},
    {"name": "BottomRight", "components": {"RectTransform": {"anchorMin": [1, 0],
      "anchorMax": [1, 0], "pivot": [1, 0], "position": [-40, 40], "size": [240, 140]}}},
    {"name": "Left", "components": {"RectTransform": {"anchorMin": [0, 0.5],
      "anchorMax": [0, 0.5], "pivot": [0, 0.5], "position": [40, 0], "size": [160, 160]}}},
    {"name": "Centre", "components": {"RectTransform": {"size": [900, 1100]}}},
    {"name": "Right", "components": {"RectTransform": {"anchorMin": [1, 0.5],
      "anchorMax": [1, 0.5], "pivot": [1, 0.5], "position": [-40, 0], "size": [160, 160]}}},
    {"name": "TopLeft", "components": {"RectTransform": {"anchorMin": [0, 1],
      "anchorMax": [0, 1], "pivot": [0, 1], "position": [40, -40], "size": [240, 140]}}},
    {"name": "Top", "components": {"RectTransform": {"anchorMin": [0.5, 1],
      "anchorMax": [0.5, 1], "pivot": [0.5, 1], "position": [0, -40], "size": [480, 160]}}},
    {"name": "TopRight", "components": {"RectTransform": {"anchorMin": [1, 1],
      "anchorMax": [1, 1], "pivot": [1, 1], "position": [-40, -40], "size": [240, 140]}}}]}]})";

// The three screens are the layout's own shape, a taller one and a wider one. An element anchored
// to an edge must keep its distance to that edge, so on 1080x1920, where the scale is 1, TopRight
// ends at 1080 - 40 = 1040.
TEST_F(CanvasTest, AnchoredElementsStayOnScreenAtEveryAspect) {
    LoadSceneJson(kNineButtons);
    const char* names[] = {"BottomLeft", "Bottom",  "BottomRight", "Left",    "Centre",
                           "Right",      "TopLeft", "Top",         "TopRight"};
    struct Screen {
        int w, h;
    } screens[] = {{1080, 1920}, {1080, 2340}, {1440, 1920}};
    for (const auto& s : screens) {
        GetEngine().SetScreenSize(s.w, s.h);
        // The scale is taken from the canvas because the JSON sets no match value. This test
        // checks that positions agree with the scale, not the scale itself.
        const float scale = Get("UI").GetComponent<Canvas>()->ScaleFactor();
        const float margin = 40 * scale;
        for (const char* name : names) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " " << name);
            const auto r = RectOf(name);
            EXPECT_GT(r.w, 0);
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.w, s.w + 1e-3);
            EXPECT_LE(r.y + r.h, s.h + 1e-3);
        }
        // Corners keep their margin, scaled like everything else.
        EXPECT_NEAR(RectOf("BottomLeft").x, margin, 1e-3);
        EXPECT_NEAR(RectOf("TopRight").x + RectOf("TopRight").w, static_cast<float>(s.w) - margin,
                    1e-3);
        EXPECT_NEAR(RectOf("TopRight").y + RectOf("TopRight").h, static_cast<float>(s.h) - margin,
                    1e-3);
        // Centre gives nothing but a size, so this also checks that the default anchors and pivot
        // put an element in the middle of its parent.
        EXPECT_NEAR(RectOf("Centre").Center().x, static_cast<float>(s.w) / 2.f, 1e-3);
        EXPECT_NEAR(RectOf("Centre").Center().y, static_cast<float>(s.h) / 2.f, 1e-3);
    }
}

// With anchors apart, the size is added to the distance between them, so a negative size leaves a
// margin. Bar is 1080 - 80 = 1000 wide and starts at 40; Fill lies inside it, 1000 - 20 = 980
// wide, from 50. Badge has its lower left pivot on Bar's upper right corner, at 40 + 1000 = 1040
// and 20 + 120 = 140.
TEST_F(CanvasTest, StretchedAnchorsFillBetweenThemAndChildrenFollowTheirParent) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "UI",
      "components": {"Canvas": {}}, "children": [
        {"name": "Bar", "components": {"RectTransform": {"anchorMin": [0, 0],
          "anchorMax": [1, 0], "pivot": [0.5, 0], "position": [0, 20], "size": [-80, 120]}},
         "children": [
          {"name": "Fill", "components": {"RectTransform": {"anchorMin": [0, 0],
            "anchorMax": [1, 1], "size": [-20, -20]}}},
          {"name": "Badge", "components": {"RectTransform": {"anchorMin": [1, 1],
            "anchorMax": [1, 1], "pivot": [0, 0], "size": [50, 30]}}}]},
        {"name": "Plain", "children": [
          {"name": "Inner", "components": {"RectTransform": {"anchorMin": [0, 0],
            "anchorMax": [1, 1], "size": [0, 0]}}}]}]}]})");
    struct Expect {
        const char* name;
        float x, y, w, h;
    } expected[] = {
        {"Bar", 40, 20, 1000, 120},
        {"Fill", 50, 30, 980, 100},
        {"Badge", 1040, 140, 50, 30},
        {"Inner", 0, 0, 1080, 1920},  // no RectTransform on the way: the canvas's rectangle
    };
    for (const auto& e : expected) {
        const auto r = RectOf(e.name);
        EXPECT_NEAR(r.x, e.x, 1e-3) << e.name;
        EXPECT_NEAR(r.y, e.y, 1e-3) << e.name;
        EXPECT_NEAR(r.w, e.w, 1e-3) << e.name;
        EXPECT_NEAR(r.h, e.h, 1e-3) << e.name;
    }
    // At half the resolution everything halves, offsets included.
    GetEngine().SetScreenSize(540, 960);
    // Half of the 50 and 980 expected above. If only sizes were scaled and not positions, the
    // width would be right but x would not.
    EXPECT_NEAR(RectOf("Fill").x, 25, 1e-3);
    EXPECT_NEAR(RectOf("Fill").w, 490, 1e-3);
}

TEST_F(CanvasTest, ObjectScaleShrinksAnElementAboutItsPivotWithItsChildren) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "UI",
      "components": {"Canvas": {}}, "children": [
        {"name": "Popup", "scale": [0.5, 0.5, 1], "components": {"RectTransform": {
          "size": [400, 400]}}, "children": [
          {"name": "Close", "components": {"RectTransform": {"anchorMin": [1, 1],
            "anchorMax": [1, 1], "pivot": [1, 1], "size": [100, 100]}}}]}]}]})");
    // Popup is centred at (540, 960) on a 1080x1920 screen. Its 400 units shrink to 200 about that
    // point, so the lower left corner is at (440, 860).
    const auto popup = RectOf("Popup");
    EXPECT_NEAR(popup.x, 440, 1e-3);
    EXPECT_NEAR(popup.y, 860, 1e-3);
    EXPECT_NEAR(popup.w, 200, 1e-3);
    const auto close = RectOf("Close");
    // Close hangs by its own upper right corner from Popup's, which after scaling is at (640,
    // 1060). Its 100 units become 50, so it starts at 640 - 50 = 590 and 1060 - 50 = 1010.
    EXPECT_NEAR(close.x, 590, 1e-3);  // the popup's scaled corner, at half size
    EXPECT_NEAR(close.y, 1010, 1e-3);
    EXPECT_NEAR(close.w, 50, 1e-3);
    // The pivot is the point that stays put when the element is scaled, so it must lie exactly on
    // the parent's scaled corner.
    const Vec2 pivot = Get("Close").GetComponent<RectTransform>()->ScreenPivot();
    EXPECT_NEAR(pivot.x, 640, 1e-3);
    EXPECT_NEAR(pivot.y, 1060, 1e-3);
}

// A move tween on a UI element goes by its rectangle: it ends with the pivot over the target's,
// whatever the screen, the canvas scale, the anchors and the ancestors' scale.
TEST_F(CanvasTest, MoveTweenPlacesAUiElementOverAnotherOnEveryScreen) {
    // The scene is loaded anew for each screen, which puts Mover back at its starting place. Two
    // of the screens also differ in shape from the 1080x1920 layout.
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{720, 1600}, std::pair{1440, 1920}}) {
        LoadSceneJson(R"({"scene": "T", "objects": [
          {"name": "Main Camera", "position": [0, 0, -10], "components": {"Camera": {}}},
          {"name": "UI", "components": {"Canvas": {}}, "children": [
            {"name": "Holder", "scale": [0.5, 0.5, 1], "components": {"RectTransform": {
              "anchorMin": [0, 1], "anchorMax": [0, 1], "position": [200, -300], "size": [200, 200]}},
             "children": [
              {"name": "Mover", "components": {"RectTransform": {"size": [80, 80]}}},
              {"name": "Spot", "components": {"RectTransform": {"position": [0, -500], "size": [10, 10]}}}]},
            {"name": "Far", "components": {"RectTransform": {"anchorMin": [1, 0], "anchorMax": [1, 0],
              "position": [-150, 220], "size": [60, 60]}}}]}]})");
        GetEngine().SetScreenSize(w, h);
        SceneObject& mover = Get("Mover");
        // The targets are visited in turn, so each move starts where the last one ended. Spot
        // shares Mover's half-scaled parent, Far has other anchors and no scaled parent, and
        // Holder is that parent itself, so the offset Mover needs is worked out differently for
        // each.
        for (const char* target : {"Spot", "Far", "Holder"}) {
            Tween::MoveTo(mover, Tween::PositionOf(Get(target)), 0.05f).SetEase(Ease::Linear);
            // After one frame the move must still be under way; the three frames that follow must
            // be enough to finish its 0.05 seconds.
            Frames(1);
            const Vec2 halfway = mover.GetComponent<RectTransform>()->ScreenPivot();
            Frames(3);
            const Vec2 end = mover.GetComponent<RectTransform>()->ScreenPivot();
            const Vec2 want = Get(target).GetComponent<RectTransform>()->ScreenPivot();
            EXPECT_NEAR(end.x, want.x, 0.01f) << target << " " << w << "x" << h;
            EXPECT_NEAR(end.y, want.y, 0.01f) << target << " " << w << "x" << h;
            // Being close on one axis is allowed, since a move may run mostly along the other. It
            // fails only if both axes have already arrived.
            EXPECT_FALSE(std::abs(halfway.x - want.x) < 0.01f &&
                         std::abs(halfway.y - want.y) < 0.01f)
                << "it moves over time, not at once: " << target;
        }
    }
}

// An element that draws over its children is also what a touch on them finds first.
TEST_F(CanvasTest, ElementDrawnOverItsChildrenComesAfterThemInTheWalk) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "UI",
      "components": {"Canvas": {}}, "children": [
        {"name": "Gear", "components": {"RectTransform": {"size": [140, 140], "drawOverChildren": true},
          "Button": {}},
         "children": [{"name": "Behind", "components": {"RectTransform": {"size": [130, 130]},
           "Button": {"interactable": false}}}]},
        {"name": "Plain", "components": {"RectTransform": {"position": [0, 400], "size": [140, 140]},
          "Button": {}},
         "children": [{"name": "Front", "components": {"RectTransform": {"size": [130, 130]},
           "Button": {}}}]}]}]})");
    std::vector<std::string> order;
    // The walk gives a parent before its children, as with Plain and Front. drawOverChildren turns
    // this round for one element, so Behind comes before Gear, while the order among siblings
    // stays as it is.
    Get("UI").GetComponent<Canvas>()->Walk(
        [&](SceneObject& o, const UiPlacement&) { order.push_back(o.Name()); });
    EXPECT_EQ(order, (std::vector<std::string>{"UI", "Behind", "Gear", "Plain", "Front"}));
    UiSystem& ui = GetEngine().Ui();
    // At both centres a parent and its child overlap. The one later in the walk wins, which is
    // Gear itself in the first case and the child Front in the second.
    EXPECT_EQ(ui.ButtonAt(RectOf("Gear").Center()), Get("Gear").GetComponent<Button>());
    EXPECT_EQ(ui.ButtonAt(RectOf("Plain").Center()), Get("Front").GetComponent<Button>());
}

// One list of what takes touches answers every point as a walk of the UI for that point does:
// canvases in their order, an image that hides the button below, buttons switched off.
TEST_F(CanvasTest, TouchTargetsAnswerEveryPointAsTheWalkDoes) {
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Top", "components": {"Canvas": {"order": 2}}, "children": [
        {"name": "Veil", "components": {"RectTransform": {"position": [-200, 0], "size": [300, 300]},
          "Image": {"raycastTarget": true}}},
        {"name": "Off", "components": {"RectTransform": {"position": [300, 0], "size": [200, 200]},
          "Button": {}}}]},
      {"name": "Low", "components": {"Canvas": {"order": 1}}, "children": [
        {"name": "Wide", "components": {"RectTransform": {"size": [900, 500]}, "Button": {}},
         "children": [{"name": "Icon", "components": {"RectTransform": {"size": [100, 100]},
           "Image": {"raycastTarget": true}}}]}]}]})");
    // Switched off before the target list is built below, so the list and the direct queries see
    // the same state.
    Get("Off").GetComponent<Button>()->SetEnabled(false);
    UiSystem& ui = GetEngine().Ui();
    // The list is built once and then used for every point. That holds here because nothing in the
    // scene changes while the loop runs.
    const std::vector<UiSystem::Target> targets = ui.Targets();
    std::set<const Button*> seen;
    // Steps of 20 pixels on a 1080x1920 screen give 55 by 97 points, 5335 in all. They cross the
    // borders of each element, where two ways of answering would be most likely to differ.
    for (int x = 0; x <= GetEngine().ScreenWidth(); x += 20) {
        for (int y = 0; y <= GetEngine().ScreenHeight(); y += 20) {
            const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
            ASSERT_EQ(UiSystem::HitAt(targets, p), ui.HitAt(p)) << x << "," << y;
            ASSERT_EQ(UiSystem::ButtonAt(targets, p), ui.ButtonAt(p)) << x << "," << y;
            // Agreement alone would also hold if both sides found nothing everywhere. Collecting
            // the answers shows below that the points met both open screen and a button.
            seen.insert(ui.ButtonAt(p));
        }
    }
    // Open screen, the wide button, and its icon's touches given to it.
    EXPECT_TRUE(seen.count(nullptr));
    EXPECT_TRUE(seen.count(Get("Wide").GetComponent<Button>()));
    // Icon takes touches but has no Button, so the touch goes to the button of its parent.
    EXPECT_EQ(ui.ButtonAt(RectOf("Icon").Center()), Get("Wide").GetComponent<Button>());
    // Veil covers x from 190 to 490 on a higher canvas, over part of Wide, which runs from 90 to
    // 990. It has no button on itself or above it, so the touch stops there: something is hit, yet
    // no button is found, and Wide does not get it.
    EXPECT_EQ(ui.ButtonAt(RectOf("Veil").Center()), nullptr);
    EXPECT_EQ(ui.HitAt(RectOf("Veil").Center()), &Get("Veil"));
}

}  // namespace
}  // namespace pd

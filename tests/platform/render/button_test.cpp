/*
 * Taps and presses the buttons of a menu scene and checks which onClick calls arrive at a probe
 * component. Each call is written down as text together with the name of the selected object, so
 * one string comparison covers method, argument, order and selection. Most tests share the menu
 * that the fixture loads; the last one loads small scenes of its own to follow an object argument
 * from loading to after its destruction.
 */
#include <gtest/gtest.h>

#include "platform/render/Ui.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

// A button's target: notes each call with the object that was selected when it ran.
class ClickProbe : public Component {
public:
    std::vector<std::string> calls;
    void Hit() { Note("Hit"); }
    void Take(int n) { Note("Take " + std::to_string(n)); }
    void Open(std::string scene) { Note("Open " + scene); }
    // A null panel is written as "nothing", which is how a call with a destroyed argument shows up
    // in the list.
    void Close(SceneObject* panel) { Note("Close " + (panel ? panel->Name() : "nothing")); }
    void Note(const std::string& what) {
        // Reads the selection while the call runs, so a button selected only after its calls would
        // show as "nobody" or as the one before.
        SceneObject* selected = GetEngine().SelectedObject();
        calls.push_back(what + " by " + (selected ? selected->Name() : "nobody"));
    }
    // The names given here are the ones a scene writes under "method". Between them the four
    // methods cover no argument, a number, a string and an object.
    static void Describe(ComponentSchema<ClickProbe>& s) {
        s.Method("Hit", &ClickProbe::Hit)
            .Method("Take", &ClickProbe::Take)
            .Method("Open", &ClickProbe::Open)
            .Method("Close", &ClickProbe::Close);
    }
};

// A menu: a play button with an icon, a second button, one that is off and one that is
// hidden, and a button under a shade that takes touches.
constexpr const char* kMenu = R"({"scene": "T", "objects": [
  {"name": "Probe", "components": {"ClickProbe": {}}},
  {"name": "UI", "components": {"Canvas": {}}, "children": [
    {"name": "Play", "components": {
      "RectTransform": {"position": [0, 400], "size": [400, 200]},
      "Image": {"sprite": "UI/Button"},
      "Button": {"onClick": [
        {"target": "Probe", "component": "ClickProbe", "method": "Take", "arg": 7},
        {"target": "Probe", "component": "ClickProbe", "method": "Open", "arg": "Match"}]}},
     "children": [{"name": "PlayIcon", "components": {
        "RectTransform": {"position": [-120, 0], "size": [100, 100]},
        "Image": {"sprite": "UI/IconPlay"}}}]},
    {"name": "Shop", "components": {
      "RectTransform": {"position": [0, 0], "size": [400, 200]},
      "Image": {},
      "Button": {"onClick": [{"target": "Probe", "component": "ClickProbe", "method": "Hit"}]}}},
    {"name": "Off", "components": {
      "RectTransform": {"position": [0, -300], "size": [400, 200]},
      "Button": {"interactable": false,
        "onClick": [{"target": "Probe", "component": "ClickProbe", "method": "Hit"}]}}},
    {"name": "Hidden", "active": false, "components": {
      "RectTransform": {"position": [0, -600], "size": [400, 200]},
      "Button": {"onClick": [{"target": "Probe", "component": "ClickProbe", "method": "Hit"}]}}},
    {"name": "Under", "components": {
      "RectTransform": {"position": [0, -850], "size": [400, 160]},
      "Button": {"onClick": [{"target": "Probe", "component": "ClickProbe", "method": "Hit"}]}}},
    {"name": "Shade", "components": {
      "RectTransform": {"position": [-100, -850], "size": [200, 160]},
      "Image": {"color": [0, 0, 0, 0.5]}}},
    {"name": "Glass", "components": {
      "RectTransform": {"position": [100, -850], "size": [200, 160]},
      "Image": {"raycastTarget": false}}}]}]})";

class ButtonTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The menu refers to ClickProbe by this name, so it has to be registered before the scene
        // loads.
        GetEngine().Registry().Register<ClickProbe>("ClickProbe");
        LoadSceneJson(kMenu);
    }
    // Hands out the probe's own list, so a test can also clear it between steps.
    std::vector<std::string>& Calls() { return Get("Probe").GetComponent<ClickProbe>()->calls; }
    // The centre is worked out from the current layout at each call, and dx is added afterwards in
    // screen pixels, not in canvas units.
    Vec2 CentreOf(const std::string& name, float dx = 0) {
        const Vec2 c = Get(name).GetComponent<RectTransform>()->ScreenRect().Center();
        return {c.x + dx, c.y};
    }
    void TapOn(Vec2 p) { Tap(p.x, p.y); }
    Button& ButtonOf(const std::string& name) { return *Get(name).GetComponent<Button>(); }
    UiSystem& Ui() { return GetEngine().Ui(); }
};

TEST_F(ButtonTest, TapRunsEachCallInOrderWithItsArgumentAfterSelectingTheButton) {
    TapOn(CentreOf("Play"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Take 7 by Play", "Open Match by Play"}));
    EXPECT_EQ(GetEngine().SelectedObject(), &Get("Play"));
    TapOn(CentreOf("PlayIcon"));  // the icon is part of the button
    TapOn(CentreOf("Shop"));
    // Play makes two calls per tap, so the tap on it, the tap on its icon and the one on Shop add
    // up to 2 + 2 + 1 = 5.
    EXPECT_EQ(Calls().size(), 5u);
    EXPECT_EQ(Calls().back(), "Hit by Shop");
}

TEST_F(ButtonTest, SameTapOnAnotherAspectRatioStillFindsTheButton) {
    for (auto [w, h] : {std::pair{1080, 2340}, std::pair{1440, 1920}}) {
        GetEngine().SetScreenSize(w, h);
        // The probe lives through both rounds, so without this the second would find two entries.
        Calls().clear();
        // The centre is taken after the resize, so the tap lands where the button lies on the new
        // screen.
        TapOn(CentreOf("Shop"));
        EXPECT_EQ(Calls(), std::vector<std::string>{"Hit by Shop"}) << w << "x" << h;
    }
}

TEST_F(ButtonTest, NonInteractableOrInactiveButtonsIgnorePresses) {
    TapOn(CentreOf("Off"));
    ButtonOf("Off").Press();
    Get("Shop").SetActive(false);
    // Only the component is switched off here; the object stays active, unlike Shop and Hidden.
    ButtonOf("Play").SetEnabled(false);
    // Press skips the search by position, so the button itself has to refuse. Inactive objects are
    // reached through their parent.
    Get("UI").FindChild("Shop")->GetComponent<Button>()->Press();
    ButtonOf("Play").Press();
    Get("UI").FindChild("Hidden")->GetComponent<Button>()->Press();
    TapOn(CentreOf("Play"));
    EXPECT_TRUE(Calls().empty());
    // An ignored press must not select the button either.
    EXPECT_EQ(GetEngine().SelectedObject(), nullptr);
}

TEST_F(ButtonTest, ImageOverAButtonBlocksItUnlessItIsNoRaycastTarget) {
    // Under reaches 200 to each side of its centre. Shade covers the left half and Glass the
    // right, both listed later and so lying on top: -100 is the middle of Shade, +100 the middle
    // of Glass.
    TapOn(CentreOf("Under", -100));
    EXPECT_TRUE(Calls().empty());
    TapOn(CentreOf("Under", 100));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Hit by Under"});
}

TEST_F(ButtonTest, PressShowsWhileTheFingerStaysOnAndSlidingOffCancels) {
    const Vec2 on = CentreOf("Shop");
    Press(on.x, on.y);
    Frames(1);
    EXPECT_TRUE(ButtonOf("Shop").IsPressed());
    EXPECT_EQ(Ui().PressedButton(), &ButtonOf("Shop"));
    EXPECT_TRUE(Ui().TouchOverUi());
    // Shop is 400 wide, so 400 pixels from its centre is 200 past its edge, at x = 940 on a screen
    // 1080 wide.
    Move(on.x + 400, on.y);  // onto nothing
    Frames(1);
    EXPECT_FALSE(ButtonOf("Shop").IsPressed());
    EXPECT_FALSE(Ui().TouchOverUi());
    // The finger lifts off the button, so no call may run and the UI must let go of the pressed
    // button.
    Release();
    Frames(1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Ui().PressedButton(), nullptr);

    // A press that begins off a button never becomes a click on it.
    Press(on.x + 400, on.y);
    Frames(1);
    Move(on.x, on.y);
    Frames(1);
    Release();
    Frames(1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ButtonTest, TouchOverUiCountsButtonsNotOtherImagesAndNotAnIdleFinger) {
    const Vec2 shop = CentreOf("Shop");
    // Moves to the button without pressing, so no finger is down.
    Move(shop.x, shop.y);
    EXPECT_FALSE(Ui().TouchOverUi());
    // Off counts although it is not interactable, while Shade, hit at -100 from the centre of
    // Under, is an image without a button. The point 20, 20 lies on open screen.
    struct Case {
        Vec2 at;
        bool over;
    } cases[] = {
        {shop, true}, {CentreOf("Off"), true}, {CentreOf("Under", -100), false}, {{20, 20}, false}};
    for (const auto& c : cases) {
        Press(c.at.x, c.at.y);
        // Read with no frame since the press, so the answer has to follow the touch at once.
        EXPECT_EQ(Ui().TouchOverUi(), c.over) << c.at.x << "," << c.at.y;
        Release();
        Frames(1);
    }
}

using test::EngineFixture;

// An object argument is checked like any reference when the scene loads, and followed by handle
// when the button is pressed.
TEST_F(EngineFixture, ButtonCallTakesAnObjectOfTheSceneAsItsArgument) {
    // This test runs on the plain fixture, which does not register the probe.
    GetEngine().Registry().Register<ClickProbe>("ClickProbe");
    const std::string scene = R"({"scene": "T", "objects": [
      {"name": "Probe", "components": {"ClickProbe": {}}},
      {"name": "Panel"},
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Mask", "components": {"RectTransform": {}, "Button": {"onClick": [
          {"target": "Probe", "component": "ClickProbe", "method": "Close", "arg": ARG}]}}}]}]})";
    // Puts the text in place of the ARG marker as it is, so a string argument has to bring its own
    // quotes and a number comes without.
    auto with = [&](const std::string& arg) {
        std::string s = scene;
        return s.replace(s.find("ARG"), 3, arg);
    };
    // None of these names an object of the scene, so the load itself has to fail, before any
    // press.
    for (const char* bad : {"\"Nowhere\"", "3", "\"#Ball\""}) {
        EXPECT_FALSE(GetScene().LoadSceneFromJson(with(bad), "inline.json")) << bad;
    }
    // Leaving out the argument of a method that takes one must fail the load as well.
    const std::string noArg = R"({"scene": "T", "objects": [
      {"name": "Probe", "components": {"ClickProbe": {}}},
      {"name": "B", "components": {"Button": {"onClick": [
        {"target": "Probe", "component": "ClickProbe", "method": "Close"}]}}}]})";
    EXPECT_FALSE(GetScene().LoadSceneFromJson(noArg, "inline.json"));

    LoadSceneJson(with("\"Panel\""));
    // The reference stays good to the end, because only Panel is destroyed and the probe lives on.
    auto& calls = Get("Probe").GetComponent<ClickProbe>()->calls;
    Get("Mask").GetComponent<Button>()->Press();
    GetScene().Destroy(Get("Panel").Id());
    Frames(1);
    // The call still runs after its argument is gone, with null in place of the object.
    Get("Mask").GetComponent<Button>()->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"Close Panel by Mask", "Close nothing by Mask"}));
}

}  // namespace
}  // namespace pd

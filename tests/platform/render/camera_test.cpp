/*
 * Checks how an orthographic camera maps screen pixels to world units and back, and which camera
 * of a scene counts as the main one. The mapping test resizes the screen and moves the camera for
 * each case, then compares the edges of the view with the extents that orthographicSize implies.
 */
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

class CameraTest : public test::EngineFixture {
protected:
    Camera& MainCamera() { return *Get("Main Camera").GetComponent<Camera>(); }
};

struct ScreenCase {
    int w, h;
    Vec3 at;
};

TEST_F(CameraTest, ScreenAndWorldRoundTripAndShowTwiceTheSizeTimesTheAspect) {
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "Main Camera", "tag": "MainCamera",
        "components": {"Camera": {"orthographicSize": 9.07}}}]})");
    Camera& camera = MainCamera();
    const ScreenCase cases[] = {
        {1080, 1920, {0, 0}}, {1080, 2340, {3, -2, -10}}, {1440, 1920, {-1.5f, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        GetEngine().SetScreenSize(c.w, c.h);
        camera.Object().SetPosition(c.at);
        const float w = static_cast<float>(c.w), h = static_cast<float>(c.h);

        // The middle of the screen falls on the camera's position. The second case puts the camera
        // at z = -10 and still expects 10 back, so depth is not shifted by the camera.
        const Vec3 centre = camera.ScreenToWorld({w / 2, h / 2, 10});
        EXPECT_FLOAT_EQ(centre.x, c.at.x);
        EXPECT_FLOAT_EQ(centre.y, c.at.y);
        EXPECT_EQ(centre.z, 10.f);  // depth passes through

        const Vec3 left = camera.ScreenToWorld({0, 0, 10});
        const Vec3 right = camera.ScreenToWorld({w, 0, 10});
        const Vec3 top = camera.ScreenToWorld({0, h, 10});
        // The height is 2 * 9.07 = 18.14 units on every screen and the width follows the aspect:
        // 1080x1920 shows 18.14 * 0.5625, about 10.2 units.
        EXPECT_NEAR(right.x - left.x, 2 * 9.07f * w / h, 1e-4);
        EXPECT_NEAR(top.y - left.y, 2 * 9.07f, 1e-4);
        EXPECT_NEAR(left.y, c.at.y - 9.07f, 1e-4);  // y grows upwards, as touches do

        for (Vec3 p : {Vec3{0, 0}, Vec3{w, h}, Vec3{123.5f, 1700.25f}}) {
            const Vec3 back = camera.WorldToScreen(camera.ScreenToWorld(p));
            EXPECT_NEAR(back.x, p.x, 1e-2);
            EXPECT_NEAR(back.y, p.y, 1e-2);
        }
    }
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCameraTaggedMainCamera) {
    LoadSceneJson(R"({"scene": "T", "objects": [
        {"name": "Untagged", "components": {"Camera": {}}},
        {"name": "Off", "tag": "MainCamera", "active": false, "components": {"Camera": {}}},
        {"name": "Disabled", "tag": "MainCamera", "components": {"Camera": {}}},
        {"name": "Main", "tag": "MainCamera", "components": {"Camera": {}}},
        {"name": "Second", "tag": "MainCamera", "components": {"Camera": {}}}]})");
    Get("Disabled").GetComponent<Camera>()->SetEnabled(false);
    ASSERT_NE(Camera::Main(GetScene()), nullptr);
    // Main is fourth in the scene: the three before it fail on tag, active state and enabled
    // state, and Second qualifies but comes later.
    EXPECT_EQ(&Camera::Main(GetScene())->Object(), &Get("Main"));
    Get("Main").SetActive(false);
    Get("Second").SetActive(false);
    // Untagged is still active here, yet it does not stand in when no tagged camera is left.
    EXPECT_EQ(Camera::Main(GetScene()), nullptr);
}

}  // namespace
}  // namespace pd

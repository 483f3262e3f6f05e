#include <cmath>
#include <limits>

#include "common/CameraPropertiesCheck.h"
#include "common/PrefKeys.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "support/EngineFixture.h"

namespace pd::test {
namespace {

class ScreenFit : public EngineFixture {
protected:
    // The boot scene alone, without going on to the match.
    void LoadBoot() {
        // The orthographic size of 5 is where the search starts, and L and R are the markers it
        // moves to the two edges.
        LoadSceneJson(R"({"scene": "Fit", "objects": [
            {"name": "Cam", "tag": "MainCamera", "components": {"Camera": {"orthographicSize": 5}}},
            {"name": "L"}, {"name": "R"},
            {"name": "Fit", "components": {"CameraPropertiesCheck": {
              "mainCam": "Cam", "leftSide": "L", "rightSide": "R"}}}]})");
    }
    float CamSize() { return Get("Cam").GetComponent<Camera>()->OrthographicSize(); }
    void Screen(int w, int h) {
        config_.screenWidth = w;
        config_.screenHeight = h;
        Boot();
    }
};

TEST_F(ScreenFit, SearchesInHundredthsFromTheSceneSizeAndStoresTheResult) {
    LoadBoot();
    const float size = CameraPropertiesCheck::cameraSize;
    // Visible width is 2 * size * 1080 / 1920, so 10.2 units need 9.0667. In steps of 0.01 from 5,
    // 9.06 gives 10.19 and 9.07 gives 10.204, so the search stops at 9.07; the tolerance is one
    // step plus rounding.
    EXPECT_NEAR(size, 5.1f * 1920 / 1080, 0.011f);
    EXPECT_GE(2 * size * 1080 / 1920, 10.2f - 1e-4f) << "the first size at least 10.2 wide";
    EXPECT_NEAR(std::remainder(size - 5.f, 0.01f), 0.f, 1e-3f);
    EXPECT_FLOAT_EQ(Prefs().GetFloat(PrefKeys::CameraSize), size);
    EXPECT_FLOAT_EQ(CamSize(), size);
    EXPECT_NEAR(Get("R").Position().x - Get("L").Position().x, 10.2f, 0.02f);
    EXPECT_FALSE(LogHas("Getting Player Pref"));
}

TEST_F(ScreenFit, AWideScreenShrinksTheSize) {
    Screen(1920, 1080);
    LoadBoot();
    EXPECT_NEAR(CameraPropertiesCheck::cameraSize, 5.1f * 1080 / 1920, 0.011f);
    // Here the search runs downwards and ends at the first size not wider than 10.2: 2.87 gives
    // 10.204, 2.86 gives 10.17.
    EXPECT_LE(2 * CameraPropertiesCheck::cameraSize * 1920 / 1080, 10.2f + 1e-4f);
}

TEST_F(ScreenFit, AStoredSizeIsUsedWithoutMeasuring) {
    Prefs().SetFloat(PrefKeys::CameraSize, 7.25f);
    LoadBoot();
    EXPECT_FLOAT_EQ(CameraPropertiesCheck::cameraSize, 7.25f);
    EXPECT_TRUE(LogHas("Getting Player Pref"));
    EXPECT_FLOAT_EQ(CamSize(), 5.f) << "the boot camera is not touched";
}

TEST_F(ScreenFit, AStoredSizeOutsideZeroToAThousandCountsAsMissing) {
    for (float stored : {0.f, -3.f, 1000.5f}) {
        Prefs().SetFloat(PrefKeys::CameraSize, stored);
        LoadBoot();
        EXPECT_NEAR(CameraPropertiesCheck::cameraSize, 9.07f, 0.011f) << stored;
        EXPECT_FALSE(LogHas("Getting Player Pref")) << stored;
    }
}

TEST_F(ScreenFit, AScreenWithNoSizeFallsBackLogsAndStoresNothing) {
    Screen(0, 0);
    LoadBoot();
    // The tolerance is tighter than a search step: the fallback is the computed 9.0667, and a
    // searched 9.07 would fail here.
    EXPECT_NEAR(CameraPropertiesCheck::cameraSize, 5.1f * 1920 / 1080, 1e-3f);
    EXPECT_TRUE(LogContains("could not be measured"));
    EXPECT_FALSE(Prefs().Has(PrefKeys::CameraSize));
}

// Every scene after the boot, the menu it lands on by default included, takes the fitted size.
TEST_F(ScreenFit, EveryLaterSceneTakesTheFittedSize) {
    for (const char* scene : {"", "GamePlay", "LoadingScene"}) {
        SCOPED_TRACE(scene);
        config_.scene = scene;
        Boot();
        LoadScene("Boot");
        Frames(2);
        ASSERT_EQ(GetScene().Name(), *scene ? scene : "MainMenu");
        EXPECT_FLOAT_EQ(Camera::Main(GetScene())->OrthographicSize(),
                        CameraPropertiesCheck::cameraSize);
        // Without this, a camera and a static that were both zero would pass the comparison above.
        EXPECT_GT(CameraPropertiesCheck::cameraSize, 0.f);
    }
}

// A data folder fitted on one phone and opened on another (or a browser window of another
// height): the court is never cut. A narrower view is letterboxed to the shape the size was
// fitted for; a wider one stays as it is; the stored size is kept either way.
TEST_F(ScreenFit, AStoredSizeFromAnotherScreenNeverCutsTheCourt) {
    struct Case {
        int fittedH, openedH;  // both 1080 wide
        int shownH;            // the game's screen on the second run
    };
    for (const Case c : {Case{1920, 2340, 1920}, Case{1920, 2520, 1920}, Case{1920, 1920, 1920},
                         Case{2340, 2340, 2340}, Case{2520, 1920, 1920}}) {
        SCOPED_TRACE(std::to_string(c.fittedH) + " then " + std::to_string(c.openedH));
        Prefs().SetFloat(PrefKeys::CameraSize, 0.f);  // none stored: this run fits
        config_.scene = "GamePlay";
        Screen(1080, c.fittedH);
        LoadScene("Boot");
        Frames(2);
        const float stored = Prefs().GetFloat(PrefKeys::CameraSize);

        Screen(1080, c.openedH);
        LoadScene("Boot");
        Frames(2);
        ASSERT_EQ(GetScene().Name(), "GamePlay");
        EXPECT_EQ(GetEngine().ScreenWidth(), 1080);
        EXPECT_EQ(GetEngine().ScreenHeight(), c.shownH);
        EXPECT_FLOAT_EQ(Prefs().GetFloat(PrefKeys::CameraSize), stored);
        Camera& cam = *Camera::Main(GetScene());
        const float w = static_cast<float>(GetEngine().ScreenWidth());
        const float across = cam.ScreenToWorld({w, 0, 10}).x - cam.ScreenToWorld({0, 0, 10}).x;
        EXPECT_GE(across, 10.2f - 0.01f) << "the whole court is on screen";
    }
}

}  // namespace
}  // namespace pd::test

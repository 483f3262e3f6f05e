#include "common/CameraPropertiesCheck.h"

#include <cmath>

#include "common/PrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"

namespace pd {

// Zero means not fitted yet, which FitMainCamera reports as an error.
float CameraPropertiesCheck::cameraSize = 0.f;

namespace {

constexpr float kWorldWidth = 10.2f;
constexpr float kStep = 0.01f;
// At 0.01 a step this allows a change of about 1000 in size, the same as the upper limit in
// Usable.
constexpr int kMaxSteps = 100000;
constexpr const char* kWindowsEditor = "WindowsEditor";

bool Usable(float size) {
    return std::isfinite(size) && size > 0.f && size <= 1000.f;
}

}  // namespace

void CameraPropertiesCheck::FitMainCamera(Scene& scene, std::string_view who) {
    Camera* cam = Camera::Main(scene);
    if (!cam) return;
    if (cameraSize > 0) {
        cam->SetOrthographicSize(cameraSize);
    } else {
        scene.GetEngine().GetLog().Error(std::string(who) +
                                         ": the screen was not fitted; the camera keeps its size");
    }
}

// Also moves the two side objects to the screen's bottom corners, so after a search they stand at
// the last measured edges.
float CameraPropertiesCheck::Measure(Camera& cam, float screenWidth) const {
    const Vec3 left = cam.ScreenToWorld({0, 0, 10});
    const Vec3 right = cam.ScreenToWorld({screenWidth, 0, 10});
    if (SceneObject* l = leftSide.Get()) l->SetPosition(left);
    if (SceneObject* r = rightSide.Get()) r->SetPosition(right);
    const float dx = right.x - left.x;
    const float dy = right.y - left.y;
    return std::sqrt(dx * dx + dy * dy);
}

void CameraPropertiesCheck::OnCreated() {
    Engine& engine = GetEngine();
    PrefStore& prefs = engine.Prefs();
    const float stored = prefs.GetFloat(PrefKeys::CameraSize);
    if (Usable(stored) && engine.GetDevice().PlatformName() != kWindowsEditor) {
        cameraSize = stored;
        GetLog().Info("Getting Player Pref");
        KeepTheCourtWhole(stored);
        return;
    }

    Camera* cam = mainCam.Get<Camera>();
    if (!cam) {
        GetLog().Error("CameraPropertiesCheck: mainCam is not a camera; nothing fitted");
        return;
    }
    const float w = static_cast<float>(engine.ScreenWidth());
    const float h = static_cast<float>(engine.ScreenHeight());
    // The search only ends where the width crosses 10.2; a screen with no size never gets there.
    bool fitted = w > 0 && h > 0;
    if (fitted) {
        int steps = 0;
        float width = Measure(*cam, w);
        if (width < kWorldWidth) {
            while (width < kWorldWidth && steps++ < kMaxSteps) {
                cam->SetOrthographicSize(cam->OrthographicSize() + kStep);
                width = Measure(*cam, w);
            }
        } else if (width > kWorldWidth) {
            while (width > kWorldWidth && steps++ < kMaxSteps) {
                cam->SetOrthographicSize(cam->OrthographicSize() - kStep);
                width = Measure(*cam, w);
            }
        }
        fitted = steps <= kMaxSteps && Usable(cam->OrthographicSize());
    }
    if (!fitted) {
        const float fallback = (w > 0 && h > 0) ? 5.1f * h / w : 5.1f * 1920.f / 1080.f;
        GetLog().Error("CameraPropertiesCheck: the screen could not be measured; size " +
                       std::to_string(fallback) + " is used and not stored");
        cam->SetOrthographicSize(fallback);
        cameraSize = fallback;
        return;
    }
    cameraSize = cam->OrthographicSize();
    prefs.SetFloat(PrefKeys::CameraSize, cameraSize);
}

void CameraPropertiesCheck::KeepTheCourtWhole(float size) {
    Engine& engine = GetEngine();
    const double w = engine.ScreenWidth();
    const double h = engine.ScreenHeight();
    // Within one step of the search the size is this screen's own (a search that shrank ends
    // just under 10.2): no bars for that.
    if (w <= 0 || h <= 0 || 2.0 * (size + kStep) * w / h >= kWorldWidth) return;
    // The size was fitted for a wider screen than this one (another phone, a browser window
    // of another height): the court would be cut at the sides. The game's screen takes the
    // shape the size was fitted for, the tallest with the whole court width, and the window
    // letterboxes it; the stored size stays.
    const int fittedH = static_cast<int>(std::floor(2.0 * size * w / kWorldWidth));
    if (fittedH <= 0) return;
    engine.SetScreenSize(static_cast<int>(w), fittedH);
    GetLog().Info("CameraPropertiesCheck: the stored size fits a wider screen; the view is " +
                  std::to_string(static_cast<int>(w)) + "x" + std::to_string(fittedH) +
                  ", letterboxed");
}

void CameraPropertiesCheck::Describe(ComponentSchema<CameraPropertiesCheck>& s) {
    s.Field("mainCam", &CameraPropertiesCheck::mainCam)
        .Field("leftSide", &CameraPropertiesCheck::leftSide)
        .Field("rightSide", &CameraPropertiesCheck::rightSide);
}

void CameraPropertiesCheck::RegisterCounters(Engine& engine) {
    engine.Counters().push_back({"CameraPropertiesCheck.cameraSize",
                                 [] { return Json(cameraSize); }, [] { cameraSize = 0.f; }});
}

}  // namespace pd

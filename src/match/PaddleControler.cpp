#include "match/PaddleControler.h"

#include <algorithm>

#include "common/SceneLookup.h"
#include "match/BallGenerate.h"
#include "match/GamePlay.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Body.h"
#include "platform/render/Camera.h"
#include "platform/render/UiSystem.h"

namespace pd {

void PaddleControler::Start() {
    maxWidth = 3.28f;
    cameraLookups_ = 0;  // cam_ is set anew below
    if (Cam.Get<Camera>()) {
        cam_ = Cam;
    } else {
        cam_ =
            ObjectRef::To(Camera::Main(GetScene()) ? &Camera::Main(GetScene())->Object() : nullptr);
    }
}

Camera* PaddleControler::ResolveCam() const {
    // The answer changes only once an object goes or a component comes or goes.
    const Scene& scene = GetScene();
    if (scene.LookupEpoch() != cameraLookups_ || scene.ComponentsEpoch() != cameraParts_) {
        camera_ = cam_.Get<Camera>();
        cameraLookups_ = scene.LookupEpoch();
        cameraParts_ = scene.ComponentsEpoch();
    }
    return camera_;
}

void PaddleControler::FixedUpdate() {
    const Input& input = GetEngine().GetInput();
    // A touch that began on a popup or a button is not the paddle's, wherever it goes.
    if (!input.TouchHeld() || GetEngine().Ui().TouchOwnedByUi()) return;
    auto* launcher = launcher_.Find(GetScene(), "BallGenerate");
    if (!launcher || !launcher->IsEnabled()) return;
    GamePlay::GameReset = true;
    Camera* cam = ResolveCam();
    if (!cam) return;
    const Vec2 touch = input.TouchPosition();
    const Vec3 world = cam->ScreenToWorld({touch.x, touch.y, 0});
    const Vec2 target{std::clamp(world.x, -maxWidth, maxWidth), -3.29f};
    const uint64_t parts = GetScene().ComponentsEpoch();
    if (parts != bodyParts_) {
        body_ = Object().GetComponent<Body>();
        bodyParts_ = parts;
    }
    if (body_) body_->MovePosition(target);
}

void PaddleControler::Describe(ComponentSchema<PaddleControler>& s) {
    s.Field("Cam", &PaddleControler::Cam);
}

}  // namespace pd

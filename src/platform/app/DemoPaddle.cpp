#include "platform/app/DemoPaddle.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Body.h"
#include "platform/render/Camera.h"
#include "platform/render/UiSystem.h"

namespace pd {

void DemoPaddle::Start() {
    lineY_ = Object().Position().y;
}

void DemoPaddle::FixedUpdate() {
    Engine& engine = GetEngine();
    const Input& input = engine.GetInput();
    // Steps may fall between frames, so a new touch is seen as "held now, not at the last
    // step". One that lands on the reset button is the button's, for its whole drag.
    const bool held = input.TouchHeld();
    if (held && !wasHeld_) steering_ = !engine.Ui().TouchOverUi();
    wasHeld_ = held;
    Body* body = Object().GetComponent<Body>();
    const Camera* camera = Camera::Main(GetScene());
    if (!held || !steering_ || !body || !camera) return;
    const Vec2 p = input.TouchPosition();
    const float x = std::clamp(camera->ScreenToWorld({p.x, p.y, 0}).x, minX, maxX);
    body->MovePosition({x, lineY_});
}

void DemoPaddle::OnCollisionEnter(const Collision& collision) {
    Body* ball = collision.other ? collision.other->GetComponent<Body>() : nullptr;
    if (!ball || ball->type != BodyType::Dynamic) return;
    ++bounces_;
    const float offset = collision.other->Position().x - Object().Position().x;
    ball->SetVelocity({offset * spin, kick});
    if (auto* source = Object().GetComponent<AudioSource>(); source && !bounceClip.Empty()) {
        source->PlayOneShot(bounceClip);
    }
}

void DemoPaddle::Describe(ComponentSchema<DemoPaddle>& s) {
    s.Field("minX", &DemoPaddle::minX)
        .Field("maxX", &DemoPaddle::maxX)
        .Field("kick", &DemoPaddle::kick)
        .Field("spin", &DemoPaddle::spin)
        .Field("bounceClip", &DemoPaddle::bounceClip);
}

}  // namespace pd

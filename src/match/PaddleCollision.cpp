#include "match/PaddleCollision.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/physics/Body.h"

namespace pd {

namespace {

// The sideways factor of a strike at offset d = paddle x - ball x; 0 leaves the bounce alone.
// Every bound is strict, so a strike exactly on a band edge keeps the physics' bounce.
float BandFactor(float d) {
    if (d > -0.5f && d < -0.2f) return 20;
    if (d > -1.0f && d < -0.5f) return 40;
    if (d > -1.205f && d < -1.0f) return 50;
    if (d > 0.2f && d < 0.5f) return -20;
    if (d > 0.5f && d < 1.0f) return -40;
    if (d > 1.0f && d < 1.205f) return -50;
    return 0;
}

}  // namespace

void PaddleCollision::OnCollisionEnter(const Collision& collision) {
    SceneObject* ball = collision.other;
    if (Object().Name() != "Paddle" || !ball || !ball->CompareTag("Ball")) return;
    SoundManager::Effect(*this, &SoundManager::BallSoundEffect);
    const float d = Object().Position().x - ball->Position().x;
    const bool centre = d > -0.2f && d < 0.2f;
    if (centre && !CenterCanonBallValue.empty()) {
        const int i =
            GetEngine().MatchRandom().Range(0, static_cast<int>(CenterCanonBallValue.size()));
        RightLeftMove = static_cast<float>(CenterCanonBallValue[i]);
    } else {
        RightLeftMove = BandFactor(d);
    }
    const bool banded = centre || RightLeftMove != 0;
    if (!banded) return;
    if (Body* body = ball->GetComponent<Body>()) {
        body->SetVelocity({RightLeftMove * Time().fixedDeltaTime, BallJump});
    }
}

void PaddleCollision::Describe(ComponentSchema<PaddleCollision>& s) {
    s.Field("BallJump", &PaddleCollision::BallJump)
        .Field("CenterCanonBallValue", &PaddleCollision::CenterCanonBallValue);
}

}  // namespace pd

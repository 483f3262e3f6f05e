#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The platform demo's paddle: follows the primary touch along its own horizontal line, seen
// through the main camera, moving its kinematic Body so it pushes the ball with real momentum.
// A ball that lands on it is sent up again, with a bounce sound on the object's AudioSource.
class DemoPaddle : public Component {
public:
    float minX = -4.f;  // world units the paddle's centre may reach
    float maxX = 4.f;
    float kick = 11.f;  // upward speed a ball leaves with
    float spin = 4.f;   // sideways speed per unit of distance from the centre
    ClipPath bounceClip;

    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;
    int Bounces() const { return bounces_; }
    static void Describe(ComponentSchema<DemoPaddle>& s);

private:
    float lineY_ = 0;
    int bounces_ = 0;
    bool wasHeld_ = false;
    bool steering_ = false;
};

}  // namespace pd

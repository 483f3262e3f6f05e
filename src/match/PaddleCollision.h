#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// Where a ball meets the paddle decides how it leaves: the farther from the centre, the harder
// it is pushed to that side; past the outer bands the physics' own bounce stands.
class PaddleCollision : public Component {
public:
    float BallJump = 0;
    float RightLeftMove = 0;
    std::vector<int> CenterCanonBallValue;

    void OnCollisionEnter(const Collision& collision) override;
    static void Describe(ComponentSchema<PaddleCollision>& s);
};

}  // namespace pd

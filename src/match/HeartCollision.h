#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The heart pickup: a ball flying through it gives a life back.
class HeartCollision : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
    static void Describe(ComponentSchema<HeartCollision>&) {}
};

}  // namespace pd

#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// Removes a ball that left the field at the side, below the baskets, and asks for the next one.
class BallDestroy : public Component {
public:
    void Update() override;
    static void Describe(ComponentSchema<BallDestroy>&) {}
};

}  // namespace pd

#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The dunk popup: rises from the basket, fades out and goes.
class BasketCountEffect : public Component {
public:
    void Start() override;
    static void Describe(ComponentSchema<BasketCountEffect>&) {}
};

}  // namespace pd

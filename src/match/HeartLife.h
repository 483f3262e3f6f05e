#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// Parks the heart pickup once, 6 s after the match scene starts, and then removes itself.
class HeartLife : public Component {
public:
    void HeartOut();

    void Start() override;
    static void Describe(ComponentSchema<HeartLife>&) {}
};

}  // namespace pd

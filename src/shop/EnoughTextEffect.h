#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The not-enough-stars sign: rises one unit in a second, fading over the second half, then goes.
class EnoughTextEffect : public Component {
public:
    void Start() override;
    static void Describe(ComponentSchema<EnoughTextEffect>&) {}
};

}  // namespace pd

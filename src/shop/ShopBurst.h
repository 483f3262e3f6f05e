#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The short burst over a skin just bought or unlocked: it swells from `startScale` to
// `endScale` and fades out over `duration` seconds, its parts with it, then goes.
class ShopBurst : public Component {
public:
    float duration = 0.6f;
    float startScale = 0.4f;
    float endScale = 1.3f;

    void Start() override;
    static void Describe(ComponentSchema<ShopBurst>& s);
};

}  // namespace pd

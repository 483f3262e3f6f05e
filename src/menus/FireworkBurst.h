#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Math.h"

namespace pd {

// A firework on the menu: from `startDelay` on, every `interval` seconds it bursts at the next
// of its `spots` (UI positions), growing in and fading out, so the fireworks sound has
// something to go with.
class FireworkBurst : public Component {
public:
    float startDelay = 2.f;
    float interval = 1.6f;
    float duration = 1.2f;
    std::vector<Vec2> spots;

    void Burst();

    void Start() override;
    static void Describe(ComponentSchema<FireworkBurst>& s);

private:
    size_t next_ = 0;
};

}  // namespace pd

#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// Breathes its object's scale between 1 and `scale`, `period` seconds each way: the menu's
// call to play and the loading screen's ball.
class Pulse : public Component {
public:
    float scale = 1.06f;
    float period = 0.8f;

    void Start() override;
    static void Describe(ComponentSchema<Pulse>& s);
};

}  // namespace pd

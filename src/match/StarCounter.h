#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// A ball flying through a star collects it: one more in the saved total.
class StarCounter : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
    static void Describe(ComponentSchema<StarCounter>&) {}
};

}  // namespace pd

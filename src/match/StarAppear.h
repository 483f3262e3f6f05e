#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// A star's life: grows in, waits, shrinks away; collectable only while it is large enough.
class StarAppear : public Component {
public:
    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<StarAppear>&) {}

private:
    void SwitchCollider();
};

}  // namespace pd

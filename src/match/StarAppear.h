#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

class PolygonCollider;

// A star's life: grows in, waits, shrinks away; collectable only while it is large enough.
class StarAppear : public Component {
public:
    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<StarAppear>&) {}

private:
    void SwitchCollider();

    // The object's collider, looked for again only once a component came or went.
    PolygonCollider* collider_ = nullptr;
    uint64_t colliderAt_ = 0;
};

}  // namespace pd

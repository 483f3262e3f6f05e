#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectId.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// A basket's sensor: a ball entering it scores 1, or 2 for the ball with one child.
class DunksCollision : public Component {
public:
    ObjectRef HintNumber;  // the rising "+1" / "+2" popup

    void OnTriggerEnter(Collider& other) override;
    static void Describe(ComponentSchema<DunksCollision>& s);

private:
    Vec3 TextPosition;
    ObjectId textTemp;
};

}  // namespace pd

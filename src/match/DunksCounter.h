#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Engine;

// Holds the round's score and keeps the best score "Dunks" growing while the round is above it.
class DunksCounter : public Component {
public:
    static int DunksCount;

    ObjectRef DunksText;  // shows the best score

    void DunksIncrease(SceneObject& ball);

    void Start() override;
    static void Describe(ComponentSchema<DunksCounter>& s);
    static void RegisterCounters(Engine& engine);
};

}  // namespace pd

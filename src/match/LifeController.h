#pragma once
#include "match/HeartSlots.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Engine;

// Counts the dunks made while a life is missing, brings the heart pickup into play on every
// third, and adds the life back when the pickup is collected.
class LifeController : public Component {
public:
    static int LifeCounter;

    ObjectRef LifeObject;  // the hearts panel

    void LifeHandle();
    void LifeIncrease();
    Routine LifeShow();

    void Start() override;
    static void Describe(ComponentSchema<LifeController>& s);
    static void RegisterCounters(Engine& engine);

private:
    HeartSlots::Slots slots_;
};

}  // namespace pd

#pragma once
#include "match/HeartSlots.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Engine;

// The floor's trigger: a ball that reaches it costs a life, and the last life ends the round.
class FloorBallFree : public Component {
public:
    static int Counter;

    ObjectRef LifeObject;  // the hearts panel

    Routine LifeObjectDelay();

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    static void Describe(ComponentSchema<FloorBallFree>& s);
    static void RegisterCounters(Engine& engine);

private:
    void GameOver();

    HeartSlots::Slots slots_;
};

}  // namespace pd

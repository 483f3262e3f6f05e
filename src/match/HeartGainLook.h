#pragma once
#include "match/HeartSlots.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"
#include "platform/core/ResourcePath.h"

namespace pd {

// A heart won back looks and sounds unlike a life lost: while the hearts panel shows a gain, its
// rim glows, and as the heart lands in its slot it pops in over a halo with a sound of its own.
// A loss keeps the plain panel. It only watches the lives; the slots are filled by their owners.
class HeartGainLook : public Component {
public:
    ObjectRef Panel;         // the hearts panel
    ObjectRef Rim;           // inside the panel: the glowing rim of a gain
    ObjectRef Glow;          // inside the panel: the halo put behind the heart that comes back
    ClipPath GainSound;      // on the effects channel, as the heart lands
    float LandDelay = 0.2f;  // the slot is filled this long after the pickup
    float PopScale = 1.6f;   // the heart lands from this size
    float PopTime = 0.35f;
    float ShowTime = 1.2f;  // as long as the panel shows

    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<HeartGainLook>& s);

private:
    Routine Gain();
    void Plain();

    HeartSlots::Slots slots_;
    int lives_ = 0;
    ObjectId popped_;  // the slot whose pop is running
};

}  // namespace pd

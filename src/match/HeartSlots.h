#pragma once
#include <array>
#include <string>

#include "common/SceneLookup.h"
#include "platform/core/ObjectRef.h"

// The three heart slots "HeartEmpty1".."HeartEmpty3" of the hearts panel; the first child of
// each shows the full heart. They are resolved once, inside the panel whether it is shown or
// not, so every change of a slot lands even while an overlapping routine has hidden the panel.
namespace pd::HeartSlots {

using Slots = std::array<ObjectRef, 3>;

inline Slots Resolve(const ObjectRef& panel) {
    Slots slots;
    for (int i = 1; i <= 3; ++i) {
        slots[i - 1] =
            ObjectRef::To(SceneLookup::FindInTree(panel.Get(), "HeartEmpty" + std::to_string(i)));
    }
    return slots;
}

// Slot n, 1 to 3; any other number names no slot.
inline void Set(const Slots& slots, int n, Color color) {
    if (n < 1 || n > 3) return;
    SceneObject* slot = slots[n - 1].Get();
    if (slot) SceneLookup::SetColor(slot->Child(0), color);
}

}  // namespace pd::HeartSlots

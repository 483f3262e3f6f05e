#include "match/LivesDisplay.h"

#include "common/SceneLookup.h"
#include "match/FloorBallFree.h"

namespace pd {

void LivesDisplay::Update() {
    SceneObject* hearts = Hearts.Get();
    if (!hearts) return;
    for (size_t i = 0; i < hearts->ChildCount(); ++i) {
        const bool left = FloorBallFree::Counter > static_cast<int>(i);
        SceneLookup::SetColor(hearts->Child(i), {1, 1, 1, left ? 1.f : LostAlpha});
    }
}

void LivesDisplay::Describe(ComponentSchema<LivesDisplay>& s) {
    s.Field("Hearts", &LivesDisplay::Hearts).Field("LostAlpha", &LivesDisplay::LostAlpha);
}

}  // namespace pd

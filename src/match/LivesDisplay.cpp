/*
 * Repaints the small hearts only when something they depend on has changed. Update first compares
 * cheap values and returns if all match; otherwise it compares the children's ids, and paints only
 * if those, the lives or LostAlpha differ.
 */
#include "match/LivesDisplay.h"

#include <algorithm>

#include "common/SceneLookup.h"
#include "match/FloorBallFree.h"

namespace pd {

void LivesDisplay::Update() {
    const int lives = FloorBallFree::Counter;
    // Objects made, gone, switched or moved under another all change the scene's lookups: while
    // they stay, the hearts painted last are there with the same children.
    const uint64_t lookups = GetScene().LookupEpoch();
    if (!painted_.empty() && lookups == paintedAt_ && Hearts.Id() == paintedHearts_ &&
        lives == paintedLives_ && LostAlpha == paintedAlpha_) {
        return;
    }
    SceneObject* hearts = Hearts.Get();
    if (!hearts) return;
    // Recorded before the comparison below, so a scene change that leaves the hearts alone costs
    // one comparison and not one every frame.
    paintedAt_ = lookups;
    paintedHearts_ = Hearts.Id();
    const auto& children = hearts->Children();
    // An empty record means nothing has been painted yet, so it never counts as the same.
    const bool same = !painted_.empty() && lives == paintedLives_ && LostAlpha == paintedAlpha_ &&
                      std::equal(children.begin(), children.end(), painted_.begin(), painted_.end(),
                                 [](const SceneObject* c, ObjectId id) { return c->Id() == id; });
    if (same) return;
    painted_.clear();
    for (const SceneObject* c : children) painted_.push_back(c->Id());
    paintedLives_ = lives;
    paintedAlpha_ = LostAlpha;
    for (size_t i = 0; i < hearts->ChildCount(); ++i) {
        // With 2 lives, children 0 and 1 are full and child 2 is faint.
        const bool left = FloorBallFree::Counter > static_cast<int>(i);
        SceneLookup::SetColor(hearts->Child(i), {1, 1, 1, left ? 1.f : LostAlpha});
    }
}

void LivesDisplay::Describe(ComponentSchema<LivesDisplay>& s) {
    s.Field("Hearts", &LivesDisplay::Hearts).Field("LostAlpha", &LivesDisplay::LostAlpha);
}

}  // namespace pd

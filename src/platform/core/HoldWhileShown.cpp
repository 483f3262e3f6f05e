/*
 * Turns visibility into an engine hold: creation and enable changes both lead to Refresh, and
 * holding_ makes it act only when visibility flips.
 */
#include "platform/core/HoldWhileShown.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace pd {

void HoldWhileShown::Refresh() {
    const bool shown = IsActiveAndEnabled() && !Object().IsDestroyed();
    if (shown == holding_ || reason.empty()) return;
    holding_ = shown;
    if (shown) {
        GetEngine().Hold(reason, everyScene ? HoldScope::EveryScene : HoldScope::Match);
    } else {
        GetEngine().Release(reason);
    }
}

void HoldWhileShown::OnDestroyed() {
    // Scene::MarkTree hides an object without calling OnEnabledChanged, so a hold still out is
    // given back here.
    if (holding_) GetEngine().Release(reason);
    holding_ = false;
}

void HoldWhileShown::Describe(ComponentSchema<HoldWhileShown>& s) {
    s.Field("reason", &HoldWhileShown::reason).Field("everyScene", &HoldWhileShown::everyScene);
}

}  // namespace pd

/*
 * Two tweens overlap: the fade ends at 0.7 + 0.2 = 0.9 s, just before the 1 s rise finishes and
 * destroys the popup.
 */
#include "match/BasketCountEffect.h"

#include "platform/core/Scene.h"
#include "platform/tween/Tween.h"

namespace pd {

void BasketCountEffect::Start() {
    SceneObject& popup = Object();
    Tween::ColorTo(popup, Color::Clear(), 0.2f).SetEase(Ease::Linear).SetDelay(0.7f);
    Scene* scene = &GetScene();
    // The callback holds the id rather than a reference to the popup, which may be gone by then.
    const ObjectId id = popup.Id();
    Tween::MoveTo(popup, {popup.Position().x, 1.36f, 0}, 1.f).OnComplete([scene, id] {
        scene->Destroy(id);
    });
}

}  // namespace pd

#include "match/StarAppear.h"

#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tween.h"

namespace pd {

void StarAppear::Start() {
    // Made between steps, the star would meet its first step at full collider before Update
    // had a say.
    SwitchCollider();
    Scene* scene = &GetScene();
    const ObjectId id = Object().Id();
    Tween::ScaleTo(Object(), {0.8f, 0.8f, 0.8f}, 1.f).SetEase(Ease::Linear).OnComplete([scene, id] {
        SceneObject* star = scene->Get(id);
        if (!star) return;
        Tween::ScaleTo(*star, {0, 0, 0}, 1.f)
            .SetEase(Ease::Linear)
            .SetDelay(6.f)
            .OnComplete([scene, id] { scene->Destroy(id); });
    });
}

void StarAppear::Update() {
    SwitchCollider();
}

void StarAppear::SwitchCollider() {
    // Collection removes the collider; from then on there is nothing to switch.
    const uint64_t parts = GetScene().ComponentsEpoch();
    if (parts != colliderAt_) {
        collider_ = Object().GetComponent<PolygonCollider>();
        colliderAt_ = parts;
    }
    if (auto* collider = collider_) {
        collider->SetEnabled(Object().LocalScale().x >= 0.5f);
    }
}

}  // namespace pd

#include "shop/EnoughTextEffect.h"

#include "platform/core/Scene.h"
#include "platform/render/Sprite.h"
#include "platform/tween/Tween.h"

namespace pd {

void EnoughTextEffect::Start() {
    SceneObject& sign = Object();
    Tween::ColorTo(sign, {1, 1, 1, 0}, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    // The words lie on the board as sprites of their own and fade with it.
    for (SceneObject* part : sign.Children()) {
        if (part->GetComponent<Sprite>()) {
            Tween::ColorTo(*part, {1, 1, 1, 0}, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
        }
    }
    const Vec3 from = sign.Position();
    Scene* scene = &GetScene();
    const ObjectId id = sign.Id();
    Tween::MoveTo(sign, {from.x, from.y + 1.f, 0}, 1.f)
        .SetEase(Ease::Linear)
        .OnComplete([scene, id] { scene->Destroy(id); });
}

}  // namespace pd

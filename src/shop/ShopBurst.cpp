#include "shop/ShopBurst.h"

#include "platform/core/Scene.h"
#include "platform/render/Sprite.h"
#include "platform/tween/Tween.h"

namespace pd {

void ShopBurst::Start() {
    SceneObject& burst = Object();
    const Vec3 base = burst.LocalScale();
    burst.SetLocalScale(base * startScale);
    // Fully seen for the first third, so the eye finds it before it fades.
    const float fadeDelay = duration / 3.f;
    Tween::ColorTo(burst, Color::Clear(), duration - fadeDelay)
        .SetDelay(fadeDelay)
        .SetEase(Ease::Linear);
    for (SceneObject* part : burst.Children()) {
        if (part->GetComponent<Sprite>()) {
            Tween::ColorTo(*part, Color::Clear(), duration - fadeDelay)
                .SetDelay(fadeDelay)
                .SetEase(Ease::Linear);
        }
    }
    Scene* scene = &GetScene();
    const ObjectId id = burst.Id();
    // The swell lasts the whole duration, so it carries the end.
    Tween::ScaleTo(burst, base * endScale, duration).OnComplete([scene, id] {
        scene->Destroy(id);
    });
}

void ShopBurst::Describe(ComponentSchema<ShopBurst>& s) {
    s.Field("duration", &ShopBurst::duration)
        .Field("startScale", &ShopBurst::startScale)
        .Field("endScale", &ShopBurst::endScale);
}

}  // namespace pd

/*
 * A one-shot timer that looks the heart up by name and moves it aside; the object stays in the
 * scene for LifeController to place again.
 */
#include "match/HeartLife.h"

#include "platform/core/Scene.h"

namespace pd {

void HeartLife::Start() {
    Invoke(&HeartLife::HeartOut, 6.f);
}

void HeartLife::HeartOut() {
    SceneObject* heart = GetScene().Find("HeartShowLife");
    if (!heart) return;
    heart->SetPosition({50, 0, 0});
    heart->RemoveComponent(heart->GetComponent<HeartLife>());
}

}  // namespace pd

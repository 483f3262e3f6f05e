/*
 * Plays one object over and over as a new firework: Start hides it and sets up the repetition, and
 * each Burst moves it to the next spot, cuts off the previous animation and begins a new one.
 */
#include "menus/FireworkBurst.h"

#include "common/SceneLookup.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RectTransform.h"
#include "platform/tween/Tween.h"

namespace pd {

void FireworkBurst::Start() {
    if (ColorTarget* c = SceneLookup::ColorOf(&Object())) {
        Color hidden = c->GetColor();
        hidden.a = 0;
        c->SetColor(hidden);
    }
    // With an interval of 0 or less there are no bursts and the object stays transparent.
    if (interval > 0) InvokeRepeating(&FireworkBurst::Burst, startDelay, interval);
}

void FireworkBurst::Burst() {
    SceneObject& o = Object();
    if (!spots.empty()) {
        if (auto* rt = o.GetComponent<RectTransform>()) rt->position = spots[next_ % spots.size()];
        ++next_;
    }
    // If interval is shorter than duration, the last burst's tweens are still running and would
    // work against the new ones.
    Tween::Kill(o);
    o.SetLocalScale({0.2f, 0.2f, 1});
    Tween::ScaleTo(o, {1, 1, 1}, duration * 0.7f);
    if (ColorTarget* c = SceneLookup::ColorOf(&o)) {
        Color shown = c->GetColor();
        shown.a = 1;
        c->SetColor(shown);
        shown.a = 0;
        // With a duration of 1.2 the growth ends at 0.84 s, while the fade runs from 0.6 s to 1.2
        // s.
        Tween::ColorTo(o, shown, duration * 0.5f).SetDelay(duration * 0.5f).SetEase(Ease::Linear);
    }
}

void FireworkBurst::Describe(ComponentSchema<FireworkBurst>& s) {
    s.Field("startDelay", &FireworkBurst::startDelay)
        .Field("interval", &FireworkBurst::interval)
        .Field("duration", &FireworkBurst::duration)
        .Field("spots", &FireworkBurst::spots);
}

}  // namespace pd

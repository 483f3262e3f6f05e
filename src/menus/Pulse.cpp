/*
 * Starts an endless yoyo tween of x and y, with z aimed at 1; a period of zero or less starts
 * none.
 */
#include "menus/Pulse.h"

#include "platform/core/SceneObject.h"
#include "platform/tween/Tween.h"

namespace pd {

void Pulse::Start() {
    if (period <= 0) return;
    Tween::ScaleTo(Object(), {scale, scale, 1}, period).SetLoops(-1, Loop::Yoyo);
}

void Pulse::Describe(ComponentSchema<Pulse>& s) {
    s.Field("scale", &Pulse::scale).Field("period", &Pulse::period);
}

}  // namespace pd

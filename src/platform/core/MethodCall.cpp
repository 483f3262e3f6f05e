/*
 * Looks the target up anew at each call, then passes the first component whose type name matches
 * to the method, along with the stored arguments.
 */
#include "platform/core/MethodCall.h"

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"

namespace pd {

bool MethodCall::Call() const {
    SceneObject* o = target.Get();
    if (!o || !method) return false;
    for (const auto& c : o->Components()) {
        if (c->Type() && c->Type()->name == component && !o->IsDestroyed()) {
            method->call(*c, *this);
            return true;
        }
    }
    return false;
}

}  // namespace pd

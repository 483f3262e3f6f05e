/*
 * Passes a component's requests on to its engine and scene. The log, the clock, delayed calls and
 * routines are reached through GetEngine(), and the scheduler is given this component's address
 * with each request, so one component's calls can be cancelled or queried apart from the rest.
 */
#include "platform/core/Component.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace pd {

Component::~Component() = default;

Log& Component::GetLog() const {
    return GetEngine().GetLog();
}
const GameTime& Component::Time() const {
    return GetEngine().Time();
}

void Component::SetEnabled(bool enabled) {
    // Setting the value it already has tells nobody. Otherwise the flag changes first, so the
    // scene and the hook both see the new state.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    GetScene().StateChanged();
    if (enabled) GetScene().ActivityChanged();
    OnEnabledChanged();
}

const std::string& Component::TypeName() const {
    static const std::string unnamed = "Component";
    return type_ ? type_->name : unnamed;
}

void Component::InvokeImpl(std::function<void()> fn, float delay, float interval) {
    GetEngine().GetScheduler().Invoke(this, std::move(fn), delay, interval);
}
void Component::CancelInvokes() {
    GetEngine().GetScheduler().CancelInvokes(this);
}
bool Component::IsInvoking() const {
    return GetEngine().GetScheduler().IsInvoking(this);
}
void Component::StartRoutine(Routine routine) {
    GetEngine().GetScheduler().Start(this, std::move(routine));
}
void Component::StopRoutines() {
    GetEngine().GetScheduler().StopRoutines(this);
}

}  // namespace pd

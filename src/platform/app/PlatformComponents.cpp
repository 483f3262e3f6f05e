/*
 * Fills the registry it is given with component types, the platform's own and the demo's in two
 * separate calls.
 */
#include "platform/app/PlatformComponents.h"

#include "platform/app/DemoCounter.h"
#include "platform/app/DemoPaddle.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/HoldWhileShown.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"

namespace pd {

void RegisterPlatformComponents(ComponentRegistry& registry) {
    // Physics, render and audio list their own types, so a new component of theirs belongs in
    // their function.
    RegisterPhysicsComponents(registry);
    RegisterRenderComponents(registry);
    RegisterAudioComponents(registry);
    registry.Register<HoldWhileShown>("HoldWhileShown");
}

// The platform's own demo scene, which exercises input, physics, UI and sound together.
void RegisterDemoComponents(ComponentRegistry& registry) {
    // Does not register the platform's components as well.
    registry.Register<DemoPaddle>("DemoPaddle");
    registry.Register<DemoCounter>("DemoCounter");
}

}  // namespace pd

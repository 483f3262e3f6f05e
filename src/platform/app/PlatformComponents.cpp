#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"

namespace pd {

void RegisterPlatformComponents(ComponentRegistry& registry) {
    RegisterPhysicsComponents(registry);
    RegisterRenderComponents(registry);
    RegisterAudioComponents(registry);
}

}  // namespace pd

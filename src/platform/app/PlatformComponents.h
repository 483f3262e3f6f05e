#pragma once

namespace pd {

class ComponentRegistry;

// The engine's own components (sprites, UI, bodies, colliders, audio sources).
void RegisterPlatformComponents(ComponentRegistry& registry);
// The components of the platform's demo scene ("Demo"), for the runs that offer it.
void RegisterDemoComponents(ComponentRegistry& registry);

}  // namespace pd

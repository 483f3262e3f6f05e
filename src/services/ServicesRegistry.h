#pragma once

namespace pd {

class Engine;

// Registers the components and class-wide counters of the online services.
void RegisterServices(Engine& engine);

}  // namespace pd

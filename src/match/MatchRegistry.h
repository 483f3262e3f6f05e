#pragma once

namespace pd {

class Engine;

// Registers the components and class-wide counters of the match.
void RegisterMatch(Engine& engine);

}  // namespace pd

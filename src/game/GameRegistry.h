#pragma once

namespace pd {

class Engine;

// Registers the game's components and class-wide counters with an engine.
void RegisterGame(Engine& engine);

}  // namespace pd

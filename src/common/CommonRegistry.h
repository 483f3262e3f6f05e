#pragma once

namespace pd {

class Engine;

// Registers what every scene of the game shares: the screen fit and its class-wide size.
void RegisterCommon(Engine& engine);

}  // namespace pd

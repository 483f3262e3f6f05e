#pragma once

namespace pd {

class Engine;

// Registers the components and class-wide counters of the shop.
void RegisterShop(Engine& engine);

}  // namespace pd

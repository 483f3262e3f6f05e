#pragma once

namespace pd {

class Engine;

// Registers the components and class-wide counters of the menus and scene flow.
void RegisterMenus(Engine& engine);

}  // namespace pd

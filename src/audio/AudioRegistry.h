#pragma once

namespace pd {

class Engine;

// Registers the components and class-wide counters of the sound manager and the sound settings.
void RegisterAudioGame(Engine& engine);

}  // namespace pd

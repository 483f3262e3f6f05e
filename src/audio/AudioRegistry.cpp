/*
 * Adds the two audio components to the engine's registry under fixed names, then the manager's
 * static values as counters.
 */
#include "audio/AudioRegistry.h"

#include "audio/SoundController.h"
#include "audio/SoundManager.h"
#include "platform/core/Engine.h"

namespace pd {

void RegisterAudioGame(Engine& engine) {
    engine.Registry().Register<SoundManager>("SoundManager");
    engine.Registry().Register<SoundController>("SoundController");
    SoundManager::RegisterCounters(engine);
}

}  // namespace pd

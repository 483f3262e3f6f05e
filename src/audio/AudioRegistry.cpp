#include "audio/AudioRegistry.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"

namespace pd {

void RegisterAudioGame(Engine& engine) {
    engine.Registry().Register<SoundManager>("SoundManager");
    SoundManager::RegisterCounters(engine);
}

}  // namespace pd

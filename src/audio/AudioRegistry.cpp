#include "audio/AudioRegistry.h"

#include "platform/core/Engine.h"

namespace pd {

void RegisterAudioGame(Engine& engine) { (void)engine; }

}  // namespace pd

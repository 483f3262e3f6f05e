#include "platform/audio/AudioSystem.h"

#include "platform/core/ComponentRegistry.h"

namespace pd {

AudioSystem::AudioSystem(Engine& engine, bool) : engine_(engine) {}
AudioSystem::~AudioSystem() = default;
void AudioSystem::Pause(bool) {}
void RegisterAudioComponents(ComponentRegistry&) {}

}  // namespace pd

#pragma once

namespace pd {

class Engine;

// The mixer: real sound on a device, or a record of what would have sounded.
class AudioSystem {
public:
    AudioSystem(Engine& engine, bool openDevice);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool HasDevice() const { return device_; }
    void Pause(bool paused);

private:
    Engine& engine_;
    bool device_ = false;
};

void RegisterAudioComponents(class ComponentRegistry& registry);

}  // namespace pd

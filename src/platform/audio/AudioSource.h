#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// Plays one clip, looping or once, at its own volume, plus one-shots that overlap on it and
// follow its volume. Without a sound device the same calls are recorded instead of heard.
class AudioSource : public Component {
public:
    ClipPath clip;
    float volume = 1.f;
    bool loop = false;
    bool playOnAwake = false;

    const ClipPath& Clip() const { return clip; }
    void SetClip(const ClipPath& c) { clip = c; }
    void ClearClip() { clip = {}; }
    float Volume() const { return volume; }
    void SetVolume(float v);
    void Play();  // from the start, also when already playing
    void Stop();
    bool IsPlaying() const;
    void PlayOneShot(const ClipPath& c);

    void Start() override;
    void OnDestroyed() override;
    static void Describe(ComponentSchema<AudioSource>& s);

private:
    friend class AudioSystem;
    int channel_ = -1;           // mixer channel of the main clip
    double endsAt_ = -1;         // recorded mode: when a clip played once ends (real time)
    std::vector<int> oneShots_;  // mixer channels of one-shots still sounding
};

}  // namespace pd

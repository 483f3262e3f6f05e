#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

class AudioSystem;

// Plays one clip, looping or once, at its own volume, plus one-shots that overlap on it and
// follow its volume. Without a sound device the same calls are recorded instead of heard.
class AudioSource : public Component {
public:
    ClipPath clip;
    float volume = 1.f;
    bool loop = false;
    bool playOnAwake = false;

    ~AudioSource() override;

    const ClipPath& Clip() const { return clip; }
    void SetClip(const ClipPath& c) { clip = c; }
    void ClearClip() { clip = {}; }
    float Volume() const { return volume; }
    // Clamped to [0, 1]; applies at once to the clip and to every one-shot still sounding.
    void SetVolume(float v);
    void Play();  // from the start, also when already playing; nothing without a clip
    void Stop();  // the clip and the one-shots
    // The clip or any of its one-shots is sounding (at volume 0 too).
    bool IsPlaying() const;
    // Once, on a channel of its own: overlaps the clip and earlier one-shots, cuts none of them.
    void PlayOneShot(const ClipPath& c);

    void Start() override;
    void OnDestroyed() override;
    // Its clip, volume and whether it sounds: what a tester needs to tell a silenced sound.
    void DumpState(Json& object) const override;
    static void Describe(ComponentSchema<AudioSource>& s);

private:
    AudioSystem& Audio();

    // Kept from the first sound on: the destructor runs while the scene is torn down and must
    // not walk back through a half-destroyed object to find the engine.
    AudioSystem* system_ = nullptr;
};

}  // namespace pd

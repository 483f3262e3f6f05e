/*
 * Passes a component's sound calls to the engine's AudioSystem, which tracks its channels by this
 * source's address. The first Play, Stop or one-shot looks the system up and keeps it; until then
 * volume changes, queries and teardown touch nothing outside.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonFwd.h"

namespace pd {

AudioSource::~AudioSource() {
    // After OnDestroyed this finds no channel left to halt; without either call a channel could
    // keep a dangling owner.
    if (system_) system_->Release(*this);
}

AudioSystem& AudioSource::Audio() {
    if (!system_) system_ = &GetEngine().Audio();
    return *system_;
}

void AudioSource::SetVolume(float v) {
    // NaN fails the comparison and becomes 0; 1.7 becomes 1.
    volume = v > 0.f ? std::min(v, 1.f) : 0.f;
    if (system_) system_->ApplyVolume(*this);  // no system yet: nothing is sounding
}

void AudioSource::Play() {
    Audio().PlayMain(*this);
}

void AudioSource::Stop() {
    Audio().Stop(*this);
}

bool AudioSource::IsPlaying() const {
    return system_ && system_->Sounding(*this);
}

void AudioSource::PlayOneShot(const ClipPath& c) {
    Audio().PlayOneShot(*this, c);
}

void AudioSource::Start() {
    if (playOnAwake) Play();
}

void AudioSource::OnDestroyed() {
    if (system_) system_->Release(*this);
}

void AudioSource::Describe(ComponentSchema<AudioSource>& s) {
    s.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

void AudioSource::DumpState(Json& object) const {
    // The first source dumped makes the array; later ones given the same object append.
    Json& sources = object["audio"];
    if (!sources.is_array()) sources = Json::array();
    // Rounding drops float noise: 0.8f widens to 0.8000000119 but is written as 0.8.
    sources.push_back({{"clip", clip.Empty() ? Json() : Json(clip.path)},
                       {"volume", std::round(static_cast<double>(volume) * 1e4) / 1e4},
                       {"loop", loop},
                       {"playing", IsPlaying()}});
}

}  // namespace pd

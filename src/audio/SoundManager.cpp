/*
 * Holds the game's one registered sound manager and turns calls into work on its audio sources.
 * The first copy created takes the static instance and is kept across scene loads; its Start then
 * has the effects decoded ahead. One-shots go to effectSource, while each loop has a channel of
 * its own, driven through Restart and Halt except in PlayLoop1. A channel whose source can't be
 * found is passed over in silence.
 */
#include "audio/SoundManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace pd {

// The two values part ways on destruction: OnDestroyed clears the pointer but leaves the flag
// true, so no later copy registers until the flag's counter is reset.
SoundManager* SoundManager::instance = nullptr;
bool SoundManager::isInstantiated = false;

void SoundManager::OnCreated() {
    // A later copy stays unregistered and lives and dies with its own scene.
    if (isInstantiated) return;
    instance = this;
    GetScene().DontDestroyOnLoad(&Object());
    isInstantiated = true;
}

void SoundManager::Start() {
    if (instance != this) return;
    // The effects are decoded while the first scenes play, not on the frame a ball first lands.
    GetEngine().Audio().DecodeAhead({buttonClick, FireWorks, BallSoundEffect, BasketSound,
                                     StarSoundEffect, LoseLife, GameOver, HeartPickup});
}

void SoundManager::OnDestroyed() {
    // Only the engine's teardown removes the registered manager; never leave a dangling pointer.
    if (instance == this) instance = nullptr;
}

AudioSource* SoundManager::Channel(const ObjectRef& ref) {
    return ref.Get<AudioSource>();
}

// Calls Play whether or not the source is already playing; PlayLoop1 differs in this.
void SoundManager::Restart(const ObjectRef& ref, const ClipPath& clip) {
    if (AudioSource* s = Channel(ref)) {
        s->SetClip(clip);
        s->Play();
    }
}

// Clears the clip as well as stopping, so the channel holds nothing to play until a clip is set
// again.
void SoundManager::Halt(const ObjectRef& ref) {
    if (AudioSource* s = Channel(ref)) {
        s->Stop();
        s->ClearClip();
    }
}

void SoundManager::PlayEffect(const ClipPath& clip) {
    // A one-shot of its own: overlapping effects never cut each other off.
    if (AudioSource* s = Channel(effectSource)) s->PlayOneShot(clip);
}

void SoundManager::PlayLoop(const ClipPath& clip) {
    Restart(loopSource, clip);
}

void SoundManager::PlayLoop1(const ClipPath& clip) {
    AudioSource* s = Channel(loopSource1);
    if (!s) return;
    s->SetClip(clip);
    // A call while the channel is playing only hands over the clip, without a second Play.
    if (!s->IsPlaying()) s->Play();
}

void SoundManager::PlayLoop2(const ClipPath& clip) {
    Restart(loopSource2, clip);
}
void SoundManager::PlayLoopEffect(const ClipPath& clip) {
    Restart(effectloopSource, clip);
}
void SoundManager::PlayLoopEffect1(const ClipPath& clip) {
    Restart(effectloopSource1, clip);
}
void SoundManager::StopEffect() {
    Halt(effectSource);
}
void SoundManager::StopLoop() {
    Halt(loopSource);
}
void SoundManager::StopLoop1() {
    Halt(loopSource1);
}
void SoundManager::StopLoop2() {
    Halt(loopSource2);
}
void SoundManager::StopLoopEffect() {
    Halt(effectloopSource);
}
void SoundManager::StopLoopEffect1() {
    Halt(effectloopSource1);
}

// The caller names a clip by member pointer, such as &SoundManager::buttonClick, and it is read
// from the registered manager, so callers need no clip of their own. The error carries the
// caller's type name to show which component asked.
void SoundManager::Effect(Component& caller, ClipPath SoundManager::*clip) {
    if (!instance) {
        caller.GetLog().Error(caller.TypeName() + ": no SoundManager in the game; no sound");
        return;
    }
    instance->PlayEffect(instance->*clip);
}

void SoundManager::Describe(ComponentSchema<SoundManager>& s) {
    s.Field("effectSource", &SoundManager::effectSource)
        .Field("loopSource", &SoundManager::loopSource)
        .Field("loopSource1", &SoundManager::loopSource1)
        .Field("loopSource2", &SoundManager::loopSource2)
        .Field("effectloopSource", &SoundManager::effectloopSource)
        .Field("effectloopSource1", &SoundManager::effectloopSource1)
        .Field("buttonClick", &SoundManager::buttonClick)
        .Field("BGSound", &SoundManager::BGSound)
        .Field("FireWorks", &SoundManager::FireWorks)
        .Field("BallSoundEffect", &SoundManager::BallSoundEffect)
        .Field("BasketSound", &SoundManager::BasketSound)
        .Field("StarSoundEffect", &SoundManager::StarSoundEffect)
        .Field("LoseLife", &SoundManager::LoseLife)
        .Field("GameOver", &SoundManager::GameOver)
        .Field("HeartPickup", &SoundManager::HeartPickup)
        .Method("StopEffect", &SoundManager::StopEffect)
        .Method("StopLoop", &SoundManager::StopLoop)
        .Method("StopLoop1", &SoundManager::StopLoop1)
        .Method("StopLoop2", &SoundManager::StopLoop2)
        .Method("StopLoopEffect", &SoundManager::StopLoopEffect)
        .Method("StopLoopEffect1", &SoundManager::StopLoopEffect1);
}

void SoundManager::RegisterCounters(Engine& engine) {
    auto& counters = engine.Counters();
    // The resets change only the static values, not the manager object. Clearing the flag is what
    // lets the next manager created register itself.
    counters.push_back({"SoundManager.instance",
                        [] { return instance ? Json(instance->Object().Path()) : Json(nullptr); },
                        [] { instance = nullptr; }});
    counters.push_back({"SoundManager.isInstantiated", [] { return Json(isInstantiated); },
                        [] { isInstantiated = false; }});
}

}  // namespace pd

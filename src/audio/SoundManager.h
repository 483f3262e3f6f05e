#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class AudioSource;
class Engine;

// Every sound of the game goes through the one registered manager, which outlives scene loads
// so music carries on while scenes are replaced. Channels are audio sources on the manager's
// direct children; children named "loopsound" are the music group.
class SoundManager : public Component {
public:
    static SoundManager* instance;
    static bool isInstantiated;

    ObjectRef effectSource;
    ObjectRef loopSource;
    ObjectRef loopSource1;
    ObjectRef loopSource2;
    ObjectRef effectloopSource;
    ObjectRef effectloopSource1;

    ClipPath buttonClick;
    ClipPath BGSound;
    ClipPath FireWorks;
    ClipPath BallSoundEffect;
    ClipPath BasketSound;
    ClipPath StarSoundEffect;
    ClipPath LoseLife;
    ClipPath GameOver;
    ClipPath HeartPickup;

    void PlayEffect(const ClipPath& clip);
    void PlayLoop(const ClipPath& clip);
    void PlayLoop1(const ClipPath& clip);
    void PlayLoop2(const ClipPath& clip);
    void PlayLoopEffect(const ClipPath& clip);
    void PlayLoopEffect1(const ClipPath& clip);
    void StopEffect();
    void StopLoop();
    void StopLoop1();
    void StopLoop2();
    void StopLoopEffect();
    void StopLoopEffect1();

    // A one-shot of one of the registered manager's clips for a caller in any scene. A scene
    // started without the boot scene has no manager: that is logged, and nothing sounds.
    static void Effect(Component& caller, ClipPath SoundManager::*clip);

    void OnCreated() override;
    void Start() override;
    void OnDestroyed() override;

    static void Describe(ComponentSchema<SoundManager>& s);
    static void RegisterCounters(Engine& engine);

private:
    static AudioSource* Channel(const ObjectRef& ref);
    static void Restart(const ObjectRef& ref, const ClipPath& clip);
    static void Halt(const ObjectRef& ref);
};

}  // namespace pd

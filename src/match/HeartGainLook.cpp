/*
 * Watches the shared life count in `FloorBallFree::Counter` and dresses up the hearts panel when a
 * life comes back. Each frame compares the count with the one kept from the frame before; a rise
 * of exactly one starts a timed routine, while any other change just clears the effect. Nothing
 * here changes the count or fills a slot.
 */
#include "match/HeartGainLook.h"

#include "audio/SoundManager.h"
#include "match/FloorBallFree.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/tween/Tween.h"

namespace pd {

void HeartGainLook::Start() {
    slots_ = HeartSlots::Resolve(Panel);
    // Seeded from the live count, so the first Update does not take the lives already there for a
    // gain.
    lives_ = FloorBallFree::Counter;
    if (!GainSound.Empty()) GetEngine().Audio().DecodeAhead({GainSound});
    Plain();
}

// Ends a running effect at whatever stage it is: the pop is killed first, then the scale set to 1,
// or a slot cut off halfway would stay enlarged.
void HeartGainLook::Plain() {
    StopRoutines();
    if (SceneObject* rim = Rim.Get()) rim->SetActive(false);
    if (SceneObject* glow = Glow.Get()) glow->SetActive(false);
    if (SceneObject* slot = GetScene().Get(popped_)) {
        Tween::Kill(*slot);
        slot->SetLocalScale({1, 1, 1});
    }
    popped_ = {};
}

void HeartGainLook::Update() {
    const int lives = FloorBallFree::Counter;
    const int was = lives_;
    lives_ = lives;
    // One more life is a heart collected; three at once is the restart, shown plainly.
    if (lives == was + 1) {
        // Must come before StartRoutine, since Plain stops this component's routines and would end
        // the new one too.
        Plain();
        if (SceneObject* rim = Rim.Get()) rim->SetActive(true);
        StartRoutine(Gain());
    } else if (lives != was) {
        Plain();
    }
}

Routine HeartGainLook::Gain() {
    co_await Seconds(LandDelay);
    // The slot the life went back to, read as its owner reads it when it fills.
    const int n = FloorBallFree::Counter;
    SceneObject* slot = n >= 1 && n <= 3 ? slots_[n - 1].Get() : nullptr;
    if (slot) {
        if (SceneObject* glow = Glow.Get()) {
            glow->SetLocalPosition(slot->LocalPosition());
            glow->SetActive(true);
        }
        popped_ = slot->Id();
        slot->SetLocalScale({PopScale, PopScale, 1});
        Tween::ScaleTo(*slot, {1, 1, 1}, PopTime);
    }
    if (SoundManager::instance && !GainSound.Empty()) {
        SoundManager::instance->PlayEffect(GainSound);
    }
    // LandDelay has already passed, so the defaults leave 1.2 - 0.2 = 1.0 s and the rim glows for
    // ShowTime in all.
    co_await Seconds(ShowTime - LandDelay);
    if (SceneObject* rim = Rim.Get()) rim->SetActive(false);
    if (SceneObject* glow = Glow.Get()) glow->SetActive(false);
}

void HeartGainLook::Describe(ComponentSchema<HeartGainLook>& s) {
    s.Field("Panel", &HeartGainLook::Panel)
        .Field("Rim", &HeartGainLook::Rim)
        .Field("Glow", &HeartGainLook::Glow)
        .Field("GainSound", &HeartGainLook::GainSound)
        .Field("LandDelay", &HeartGainLook::LandDelay)
        .Field("PopScale", &HeartGainLook::PopScale)
        .Field("PopTime", &HeartGainLook::PopTime)
        .Field("ShowTime", &HeartGainLook::ShowTime);
}

}  // namespace pd

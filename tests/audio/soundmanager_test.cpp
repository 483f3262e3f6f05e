/*
 * Runs SoundManager in a nearly empty scene and judges it by the audio system's event list and by
 * the state of its channels. Set-up loads one manager, lets a frame pass and then clears the
 * events, so each case counts from zero. The cases cover registration across scene loads, the
 * layout of the channels, effects that overlap, loops that restart or refuse to, and stops that
 * also clear the clip. The last case uses the plain engine fixture, because it needs no manager to
 * be registered.
 */
#include "audio/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "support/EngineFixture.h"

namespace pd::test {
namespace {

using Kind = SoundEvent::Kind;

// The manager as the boot scene makes it, in a scene of its own so each case starts clean.
class Sound : public EngineFixture {
protected:
    // The order matters: the events are cleared only after the first frame, so whatever the
    // manager's start-up records is not counted.
    void SetUp() override {
        EngineFixture::SetUp();
        LoadSceneJson(R"({"scene": "S", "objects": [{"template": "SoundManager"}]})");
        Frames(1);
        GetEngine().Audio().ClearEvents();
    }
    SoundManager& Manager() { return *SoundManager::instance; }
    // Events carry the path of the object that made them, so channels are told apart by path, not
    // by clip.
    std::vector<SoundEvent> Events(const std::string& objectPath) {
        std::vector<SoundEvent> out;
        for (const auto& e : GetEngine().Audio().Events()) {
            if (e.object == objectPath) out.push_back(e);
        }
        return out;
    }
    AudioSource& Channel(const ObjectRef& ref) { return *ref.Get<AudioSource>(); }
};

TEST_F(Sound, TheFirstManagerRegistersAndOutlivesSceneLoads) {
    ASSERT_NE(SoundManager::instance, nullptr);
    EXPECT_TRUE(SoundManager::isInstantiated);
    SoundManager* first = SoundManager::instance;
    LoadSceneJson(R"({"scene": "T", "objects": [{"template": "SoundManager"}]})");
    EXPECT_EQ(SoundManager::instance, first) << "a later copy stays unregistered";
    int managers = 0;
    GetScene().ForEach<SoundManager>([&](SoundManager&) { ++managers; });
    // One is the registered manager, carried over from the first scene, the other the copy that
    // came with this one.
    EXPECT_EQ(managers, 2);
    // An empty scene brings no manager of its own, so whatever is counted next has outlived the
    // load.
    LoadSceneJson(R"({"scene": "U", "objects": []})");
    managers = 0;
    GetScene().ForEach<SoundManager>([&](SoundManager&) { ++managers; });
    EXPECT_EQ(managers, 1) << "only the registered one survives";
    EXPECT_EQ(SoundManager::instance, first);
}

TEST_F(Sound, ChannelsFollowTheLayoutTheSettingsPanelReliesOn) {
    SceneObject& root = Manager().Object();
    int music = 0;
    for (SceneObject* child : root.Children()) {
        EXPECT_NE(child->GetComponent<AudioSource>(), nullptr) << child->Name();
        // The settings panel's tests sort channels by this name, so renaming a child would move it
        // from the music to the effects.
        music += child->Name() == "loopsound" ? 1 : 0;
    }
    EXPECT_EQ(root.ChildCount(), 6u);
    EXPECT_EQ(Manager().loopSource.Get()->Name(), "loopsound");
    EXPECT_GE(music, 1);
}

TEST_F(Sound, TwoEffectsInOneFrameBothSound) {
    // No frame passes between the two calls; as one-shots they overlap, where a plain play would
    // replace the first with the second.
    Manager().PlayEffect(Manager().BallSoundEffect);
    Manager().PlayEffect(Manager().BasketSound);
    const auto events = Events(Manager().effectSource.Get()->Path());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::OneShot);
    EXPECT_EQ(events[1].clip, "BasketSound");
    EXPECT_TRUE(Channel(Manager().effectSource).IsPlaying());
    EXPECT_TRUE(Channel(Manager().effectSource).Clip().Empty()) << "its own clip is left alone";
}

TEST_F(Sound, PlayLoop1StartsOnlyAChannelThatIsNotPlaying) {
    const std::string path = Manager().loopSource1.Get()->Path();
    Manager().PlayLoop1(Manager().FireWorks);
    Frames(5);
    Manager().PlayLoop1(Manager().FireWorks);
    // The second call came while the channel was playing and left no trace, so the first Play is
    // still the only event.
    EXPECT_EQ(Events(path).size(), 1u);
    Manager().StopLoop1();
    EXPECT_TRUE(Channel(Manager().loopSource1).Clip().Empty());
    Manager().PlayLoop1(Manager().FireWorks);
    const auto events = Events(path);
    // The list reads Play, Stop, Play: the stop freed the channel, so the third call was let
    // through.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, Kind::Stop);
    EXPECT_EQ(events[2].kind, Kind::Play);
}

// Unlike PlayLoop1, this channel does not ask whether it is already playing: two calls give two
// Play events, with no Stop recorded between them.
TEST_F(Sound, PlayLoopRestartsEvenTheSameMusic) {
    const std::string path = Manager().loopSource.Get()->Path();
    Manager().PlayLoop(Manager().BGSound);
    Manager().PlayLoop(Manager().BGSound);
    const auto events = Events(path);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, Kind::Play);
    EXPECT_TRUE(events[1].loop);
    EXPECT_EQ(Channel(Manager().loopSource).Clip().path, "BGSound");
}

TEST_F(Sound, StopsHaltAndClearEveryChannel) {
    using Stop = void (SoundManager::*)();
    using Play = void (SoundManager::*)(const ClipPath&);
    // Each row ties a play and a stop method to the channel they must both act on, so a stop wired
    // to the wrong channel fails. PlayLoop1 and StopLoop1 have their own case above.
    struct Case {
        Play play;
        Stop stop;
        ObjectRef SoundManager::*channel;
    } cases[] = {
        {&SoundManager::PlayLoop, &SoundManager::StopLoop, &SoundManager::loopSource},
        {&SoundManager::PlayLoop2, &SoundManager::StopLoop2, &SoundManager::loopSource2},
        {&SoundManager::PlayLoopEffect, &SoundManager::StopLoopEffect,
         &SoundManager::effectloopSource},
        {&SoundManager::PlayLoopEffect1, &SoundManager::StopLoopEffect1,
         &SoundManager::effectloopSource1},
    };
    for (const Case& c : cases) {
        (Manager().*c.play)(Manager().BGSound);
        AudioSource& channel = Channel(Manager().*c.channel);
        EXPECT_TRUE(channel.IsPlaying());
        (Manager().*c.stop)();
        EXPECT_FALSE(channel.IsPlaying());
        EXPECT_TRUE(channel.Clip().Empty());
    }
}

TEST_F(Sound, AnEffectAtVolumeZeroStillPlaysInaudibly) {
    // Muting works through the volume alone, so the effect must still be recorded, with the
    // channel's volume in its event.
    Channel(Manager().effectSource).SetVolume(0);
    Manager().PlayEffect(Manager().StarSoundEffect);
    const auto events = Events(Manager().effectSource.Get()->Path());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].volume, 0.f);
}

TEST_F(EngineFixture, WithoutAManagerAnEffectIsLoggedAndSkipped) {
    LoadSceneJson(R"({"scene": "S", "objects": [{"name": "A"}]})");
    SceneObject& a = Get("A");
    auto* caller = a.AddComponent<SoundManager>();  // an unregistered stand-in caller
    // Cleared only after the component was added, so a registration made by adding it does not
    // count.
    SoundManager::instance = nullptr;
    // Emptied last, so the single line expected below is the error from the call itself.
    GetLog().Clear();
    SoundManager::Effect(*caller, &SoundManager::buttonClick);
    EXPECT_EQ(GetLog().Lines().size(), 1u);
    EXPECT_EQ(GetLog().Lines()[0].level, Log::Level::Error);
    EXPECT_TRUE(GetEngine().Audio().Events().empty());
}

}  // namespace
}  // namespace pd::test

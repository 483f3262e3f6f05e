/*
 * Drives audio sources through play, one-shot, stop, pause and clip changes, and compares three
 * views of the result: the source's IsPlaying, the number of active channels and the list of
 * recorded sound events. One fixture runs its tests twice, without a device and on the dummy
 * driver. The other stays without a device, so that Advance alone decides when a clip ends. A test
 * first loads a small scene of sources and then looks them up by name; where it loops over cases,
 * it boots again so that channels and events start from nothing.
 */
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "platform/core/Log.h"

namespace pd {
namespace {

using Kind = SoundEvent::Kind;

// What a source does must not depend on whether a device is there: each test runs recorded
// and on SDL's dummy device.
class AudioSourceBoth : public test::AudioFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The base SetUp comes first because it writes the tones and sets the asset folder that
    // BootAudio then boots on. The assertion stops a device run that fell back to recording;
    // otherwise both parameters would test the same mode and still pass.
    void SetUp() override {
        AudioFixture::SetUp();
        BootAudio(GetParam());
        ASSERT_EQ(Audio().HasDevice(), GetParam());
    }
    // Guards checks that step time with Advance. A real device plays by its own clock, so stepping
    // frames would not bring its clips to an end.
    bool Recorded() const { return !GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Modes, AudioSourceBoth, ::testing::Values(false, true),
                         [](const auto& tested) { return tested.param ? "Device" : "Recorded"; });

// The source's own clip is never started here, so IsPlaying is true because of the one-shots
// alone, and playing them must not replace the clip that is set.
TEST_P(AudioSourceBoth, TwoOneShotsInOneFrameBothSoundAndLeaveTheClipAlone) {
    LoadSources(R"({"name": "Effects", "components": {"AudioSource": {"clip": "Long"}}})");
    AudioSource& effects = Source("Effects");
    effects.PlayOneShot({"Blip"});
    effects.PlayOneShot({"Tone"});
    EXPECT_EQ(Channels(), 2);
    EXPECT_TRUE(effects.IsPlaying());
    EXPECT_EQ(effects.Clip().path, "Long");

    const auto& events = Audio().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::OneShot);
    EXPECT_EQ(events[0].clip, "Blip");
    EXPECT_EQ(events[1].clip, "Tone");
    EXPECT_EQ(events[1].object, "Effects");

    if (Recorded()) {
        // Blip lasts 0.25 s and Tone 1.0 s. After 0.5 s only the tone is left, and after 0.5 + 0.6
        // = 1.1 s it has ended too.
        Advance(0.5);  // the blip is over, the tone goes on
        EXPECT_EQ(Channels(), 1);
        Advance(0.6);
        EXPECT_EQ(Channels(), 0);
        EXPECT_FALSE(effects.IsPlaying());
    }
}

TEST_P(AudioSourceBoth, SceneFieldsSetTheSourceAndVolumeZeroStillPlays) {
    LoadSources(R"({"name": "Music", "components": {"AudioSource":
                      {"clip": "Tone", "loop": true, "volume": 0, "playOnAwake": true}}},
                   {"name": "Quiet", "components": {"AudioSource": {"clip": "Tone"}}})");
    // A playOnAwake source has started once the first frame has run, so the checks wait for that
    // frame.
    Frames(1);
    EXPECT_TRUE(Source("Music").IsPlaying());
    EXPECT_FALSE(Source("Quiet").IsPlaying());
    EXPECT_EQ(Channels(), 1);
    ASSERT_EQ(Audio().Events().size(), 1u);
    EXPECT_EQ(Audio().Events()[0].kind, Kind::Play);
    // Volume 0 is still a real play: it takes a channel and is recorded with its volume, so
    // raising the volume later makes a running clip audible instead of having to start one.
    EXPECT_EQ(Audio().Events()[0].volume, 0.f);
    EXPECT_TRUE(Audio().Events()[0].loop);

    Source("Music").SetVolume(1.f);
    EXPECT_TRUE(Source("Music").IsPlaying());
    EXPECT_EQ(Channels(), 1);
    // Volumes above the range are clamped: 7 becomes 1.
    Source("Music").SetVolume(7.f);
    EXPECT_EQ(Source("Music").Volume(), 1.f);
}

TEST_P(AudioSourceBoth, StopSilencesTheClipAndItsOneShots) {
    LoadSources(
        R"({"name": "Loop", "components": {"AudioSource": {"clip": "Tone", "loop": true}}})");
    AudioSource& loop = Source("Loop");
    loop.Play();
    loop.PlayOneShot({"Long"});
    EXPECT_EQ(Channels(), 2);
    loop.Stop();
    EXPECT_FALSE(loop.IsPlaying());
    EXPECT_EQ(Channels(), 0);
    // The last event names the source's clip, Tone, and not the one-shot Long that was silenced
    // with it.
    EXPECT_EQ(Audio().Events().back().kind, Kind::Stop);
    EXPECT_EQ(Audio().Events().back().clip, "Tone");
    loop.Play();  // a stopped source starts again
    EXPECT_TRUE(loop.IsPlaying());
}

// Nope has no file at all, while Broken.wav exists but holds plain text, so both ways of failing
// to load are covered.
TEST_P(AudioSourceBoth, UnloadableClipIsLoggedOnceAndPlaysSilence) {
    for (const std::string clip : {"Nope", "Broken"}) {
        SCOPED_TRACE(clip);
        // Uses the settings that SetUp left in place, so the device mode stays the same while
        // events and channels start empty for each clip.
        Boot();
        LoadSources(R"({"name": "S", "components": {"AudioSource": {"clip": "Tone"}}})");
        AudioSource& s = Source("S");
        s.Play();
        s.PlayOneShot({"Long"});
        s.SetClip({clip});
        s.Play();  // replaces the tone, by silence; the one-shot goes on
        s.Play();
        s.PlayOneShot({clip});
        Frames(2);
        EXPECT_EQ(Channels(), 1);
        EXPECT_EQ(Audio().ClipLength({clip}), 0);

        // The clip is asked for four times, by two plays, a one-shot and ClipLength, yet only the
        // first failure may reach the log.
        int errors = 0;
        for (const auto& line : GetLog().Lines()) {
            if (line.level == Log::Level::Error && line.text.find(clip) != std::string::npos) {
                ++errors;
            }
        }
        EXPECT_EQ(errors, 1);
        // The five are Play, OneShot, Play, Play, OneShot. SetClip records nothing, and replacing
        // the running tone adds no Stop event.
        EXPECT_EQ(Audio().Events().size(), 5u);  // asked for is recorded, heard or not
    }
}

TEST_P(AudioSourceBoth, DestroyedSourceFreesOnlyItsOwnChannels) {
    LoadSources(R"({"name": "Gone", "components": {"AudioSource": {"clip": "Tone", "loop": true}}},
                   {"name": "Stays", "components": {"AudioSource": {"clip": "Tone", "loop": true}}})");
    Source("Gone").Play();
    Source("Gone").PlayOneShot({"Long"});
    Source("Stays").Play();
    EXPECT_EQ(Channels(), 3);
    // Destruction waits for the end of the frame, so the channels are counted only after one has
    // run. Gone held two of the three, its loop and its one-shot.
    GetScene().Destroy(&Get("Gone"));
    Frames(1);
    EXPECT_EQ(Channels(), 1);
    EXPECT_TRUE(Source("Stays").IsPlaying());
}

TEST_P(AudioSourceBoth, NoSourceEverTakesAnotherOnesChannel) {
    std::string objects;
    for (int i = 0; i < 40; ++i) {
        objects += (i ? "," : "") + std::string(R"({"name": "Loop)") + std::to_string(i) +
                   R"(", "components": {"AudioSource": {"clip": "Tone", "loop": true}}})";
    }
    // This source has no clip of its own, so any channel it holds comes from a one-shot.
    objects += R"(, {"name": "Effects", "components": {"AudioSource": {}}})";
    LoadSources(objects);

    // More loops than the mixer starts with: it grows rather than cut one.
    for (int i = 0; i < 40; ++i) Source("Loop" + std::to_string(i)).Play();
    EXPECT_EQ(Channels(), 40);
    // A burst of one-shots beyond every channel: old one-shots give way, the loops never.
    for (int i = 0; i < 50; ++i) Source("Effects").PlayOneShot({"Long"});
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(Source("Loop" + std::to_string(i)).IsPlaying()) << i;
    }
    EXPECT_TRUE(Source("Effects").IsPlaying());
    // Had the restart taken a second channel, 41 would be left once the one-shots are stopped, not
    // 40.
    Source("Loop3").Play();  // restarts in place
    Source("Effects").Stop();
    EXPECT_EQ(Channels(), 40);
}

TEST_P(AudioSourceBoth, ClipLengthsComeFromTheFiles) {
    const std::string ogg = MakeOgg("Music", 0.5);
    struct Case {
        std::string clip;
        double seconds;
    };
    // Tone appears with and without its extension, since both spellings must reach the same file.
    std::vector<Case> cases = {{"Blip", 0.25}, {"Tone", 1.0}, {"Tone.wav", 1.0}};
    if (!ogg.empty()) cases.push_back({ogg, 0.5});
    for (const auto& c : cases) {
        EXPECT_NEAR(Audio().ClipLength({c.clip}), c.seconds, 0.01) << c.clip;
    }
    // Skipping comes last so that the wav lengths are checked even where no ogg could be made.
    if (ogg.empty()) GTEST_SKIP() << "sox could not write an ogg here";
}

// Record mode: time moves only with the frames, so clip ends can be checked to the frame.
class AudioRecorded : public test::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        BootAudio(false);
    }
};

TEST_F(AudioRecorded, OnceOnlyClipsEndAfterTheirLengthLoopsPlayOn) {
    const std::string ogg = MakeOgg("Music", 0.5);
    struct Case {
        std::string clip;
        bool loop;
        double length;
    };
    std::vector<Case> cases = {{"Blip", false, 0.25}, {"Tone", false, 1.0}, {"Blip", true, 0.25}};
    if (!ogg.empty()) cases.push_back({ogg, false, 0.5});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip + (c.loop ? " looping" : " once"));
        Boot();
        LoadSources(R"({"name": "S", "components": {"AudioSource": {}}})");
        AudioSource& s = Source("S");
        s.SetClip({c.clip});
        s.loop = c.loop;
        s.Play();
        // Looks 50 ms to either side of the clip's end. For Blip that is 0.20 s, still playing,
        // and 0.30 s, over unless it loops. The long step after that shows that the answer does
        // not change again.
        Advance(c.length - 0.05);
        EXPECT_TRUE(s.IsPlaying());
        Advance(0.1);
        EXPECT_EQ(s.IsPlaying(), c.loop);
        Advance(c.length * 3);
        EXPECT_EQ(s.IsPlaying(), c.loop);
    }
}

TEST_F(AudioRecorded, PlayOnAPlayingSourceRestartsItFromTheStart) {
    LoadSources(R"({"name": "S", "components": {"AudioSource": {"clip": "Tone"}}})");
    AudioSource& s = Source("S");
    s.Play();
    Advance(0.6);
    s.Play();
    // At 1.2 s the first start would have ended at 1.0 s, but the second, made at 0.6 s, runs
    // until 1.6 s. The next step reaches 1.7 s.
    Advance(0.6);  // past the first start's end
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(Channels(), 1);
    Advance(0.5);
    EXPECT_FALSE(s.IsPlaying());
    ASSERT_EQ(Audio().Events().size(), 2u);
    EXPECT_NEAR(Audio().Events()[1].time - Audio().Events()[0].time, 0.6, 1e-6);
}

TEST_F(AudioRecorded, PauseHoldsEveryClipWhereItIs) {
    LoadSources(R"({"name": "S", "components": {"AudioSource": {"clip": "Blip"}}})");
    Source("S").Play();
    Advance(0.1);
    Audio().Pause(true);
    Source("S").PlayOneShot({"Blip"});  // started while paused: waits too
    Advance(2.0);
    EXPECT_EQ(Channels(), 2);
    Audio().Pause(false);
    // The clip had played 0.1 s before the pause, so 0.2 s more takes it past its 0.25 s. The
    // one-shot began during the pause and stands at 0.2 s, so it needs the next step to end.
    Advance(0.2);
    EXPECT_EQ(Channels(), 1);
    Advance(0.1);
    EXPECT_EQ(Channels(), 0);
}

TEST_F(AudioRecorded, ClipsFollowTheRealClockNotTheGameClock) {
    LoadSources(R"({"name": "S", "components": {"AudioSource": {"clip": "Blip"}}})");
    GetEngine().Time().timeScale = 0.f;  // the settings panel stops the game, not the sound
    Source("S").Play();
    Advance(0.5);
    EXPECT_FALSE(Source("S").IsPlaying());
}

TEST_F(AudioRecorded, SurvivingObjectKeepsSoundingThroughASceneLoad) {
    LoadSources(
        R"({"name": "Manager", "components": {"AudioSource": {"clip": "Tone", "loop": true}}},
                   {"name": "Local", "components": {"AudioSource": {"clip": "Tone", "loop": true}}})");
    // Only Manager is marked to survive, so Local's channel must be freed by the load while
    // Manager's loop keeps its own.
    GetScene().DontDestroyOnLoad(&Get("Manager"));
    Source("Manager").Play();
    Source("Local").Play();
    LoadSceneJson(R"({"scene": "Next", "objects": []})");
    Frames(1);
    EXPECT_TRUE(Source("Manager").IsPlaying());
    EXPECT_EQ(Channels(), 1);
}

}  // namespace
}  // namespace pd

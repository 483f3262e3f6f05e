#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "AudioTestSupport.h"

namespace pd {
namespace {

constexpr const char* kRecordOnlyPrefix = "audio: no sound device (";
// Bytes of output that the buffers between the mixer and the disk driver's file may hold.
constexpr size_t kMargin = 16384;

// What the disk driver wrote: the mixed output as 16-bit samples, read once the device has
// closed the file. Byte offsets taken while it played mark where to listen.
class DiskOutput {
public:
    explicit DiskOutput(const std::filesystem::path& file) : pcm_(Written(file) / 2) {
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(pcm_.data()), static_cast<std::streamsize>(Bytes()));
    }
    static size_t Written(const std::filesystem::path& file) {
        return static_cast<size_t>(std::filesystem::file_size(file));
    }
    size_t Bytes() const { return pcm_.size() * 2; }
    // The loudest sample between two byte offsets.
    int Loudest(size_t fromByte, size_t toByte) const {
        int peak = 0;
        for (size_t i = fromByte / 2; i < std::min(toByte / 2, pcm_.size()); ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(pcm_[i])));
        }
        return peak;
    }

private:
    std::vector<int16_t> pcm_;
};

class AudioDevice : public test::AudioFixture {
protected:
    int RecordOnlyLines() {
        int n = 0;
        for (const auto& line : GetLog().Lines()) {
            n += line.level == Log::Level::Info && line.text.starts_with(kRecordOnlyPrefix);
        }
        return n;
    }
};

TEST_F(AudioDevice, RefusedDeviceFallsBackToRecordingAndTheGameRunsOn) {
    BootAudio(true, "no-such-driver");
    EXPECT_FALSE(Audio().HasDevice());
    EXPECT_EQ(RecordOnlyLines(), 1);
    LoadSources(
        R"({"name": "S", "components": {"AudioSource": {"clip": "Blip", "playOnAwake": true}}})");
    Frames(1);
    EXPECT_TRUE(Source("S").IsPlaying());
    Advance(1.0);
    EXPECT_FALSE(Source("S").IsPlaying());
    EXPECT_EQ(Audio().Events().size(), 1u);
}

TEST_F(AudioDevice, SecondMixerInOneProcessRecordsInsteadOfSharingChannels) {
    BootAudio(true);
    ASSERT_TRUE(Audio().HasDevice());
    {
        AudioSystem second(GetEngine(), true);
        EXPECT_FALSE(second.HasDevice());
        EXPECT_EQ(RecordOnlyLines(), 1);
    }
    LoadSources(R"({"name": "S", "components": {"AudioSource": {"clip": "Tone"}}})");
    Source("S").Play();  // the first one still owns a working device
    EXPECT_EQ(Channels(), 1);
}

TEST_F(AudioDevice, ClipsEndOnTheirOwnAndPauseHoldsThem) {
    BootAudio(true);
    ASSERT_TRUE(Audio().HasDevice());
    LoadSources(R"({"name": "Once", "components": {"AudioSource": {"clip": "Blip"}}},
                   {"name": "Loop", "components": {"AudioSource": {"clip": "Blip", "loop": true}}})");
    Source("Once").Play();
    Source("Loop").Play();
    test::SleepSeconds(0.6);
    EXPECT_FALSE(Source("Once").IsPlaying());
    EXPECT_TRUE(Source("Loop").IsPlaying());

    Audio().Pause(true);
    Source("Once").Play();  // started while paused: waits too
    test::SleepSeconds(0.6);
    EXPECT_TRUE(Source("Once").IsPlaying());
    Audio().Pause(false);
    test::SleepSeconds(0.6);
    EXPECT_FALSE(Source("Once").IsPlaying());
}

// Record mode reads lengths from the file headers; the device decodes the whole clip. Both must
// agree, or recorded runs would end clips at other moments than players hear them end.
TEST_F(AudioDevice, RecordedClipLengthsMatchTheDecodedOnes) {
    std::vector<std::string> clips = {"Blip", "Tone"};
    if (const std::string ogg = MakeOgg("Music", 0.7); !ogg.empty()) clips.push_back(ogg);
    // The game's own clips, when they have been baked into the build's assets.
    const std::filesystem::path baked = std::filesystem::path(PADDLEDUNK_TEST_ASSETS) / "sounds";
    for (const char* name : {"buttonClick", "BallSoundEffect", "BasketSound", "StarSoundEffect",
                             "LoseLife", "GameOver", "BGSound", "FireWorks"}) {
        for (const char* ext : {".wav", ".ogg"}) {
            const auto file = baked / (std::string(name) + ext);
            if (std::filesystem::exists(file)) {
                std::filesystem::copy_file(file, assets_.Path() / "sounds" / file.filename());
                clips.push_back(name);
            }
        }
    }
    std::vector<double> recorded;
    BootAudio(false);
    for (const auto& c : clips) recorded.push_back(Audio().ClipLength({c}));
    BootAudio(true);
    ASSERT_TRUE(Audio().HasDevice());
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_GT(recorded[i], 0) << clips[i];
        EXPECT_NEAR(recorded[i], Audio().ClipLength({clips[i]}), 0.005) << clips[i];
    }
}

// The disk driver writes the mixed output to a file as it plays, in real time, so the test can
// hear when the volume changed. Byte offsets, not clock readings, mark the changes, with a margin
// for the buffers between the mixer and the file.
TEST_F(AudioDevice, VolumeChangesAreHeardAtOnceOnTheClipAndItsOneShots) {
    const auto out = assets_.Path() / "out.raw";
    test::ScopedEnv file("SDL_DISKAUDIOFILE", out.string());
    BootAudio(true, "disk");
    ASSERT_TRUE(Audio().HasDevice());
    LoadSources(
        R"({"name": "S", "components": {"AudioSource": {"clip": "Tone", "loop": true, "volume": 0}}})");
    AudioSource& s = Source("S");
    s.Play();
    s.PlayOneShot({"Long"});

    test::SleepSeconds(0.4);
    const size_t up = DiskOutput::Written(out);
    s.SetVolume(1.f);  // music switched back on, part-way through
    s.PlayOneShot({"Long"});
    test::SleepSeconds(0.4);
    const size_t down = DiskOutput::Written(out);
    s.SetVolume(0.f);  // both one-shots still sounding: they go quiet with the clip
    test::SleepSeconds(0.4);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(Channels(), 3);
    engine_.reset();  // closes the device and the file

    const DiskOutput heard(out);
    ASSERT_GT(up, 2 * kMargin);
    ASSERT_GT(down, up + 2 * kMargin);
    ASSERT_GT(heard.Bytes(), down + 2 * kMargin);
    EXPECT_EQ(heard.Loudest(0, up - kMargin), 0);
    EXPECT_GT(heard.Loudest(up + kMargin, down - kMargin), 8000);
    EXPECT_EQ(heard.Loudest(down + kMargin, heard.Bytes()), 0);
}

// The app opens the device only after its first frame. A sound asked for before then must still
// be heard, at the volume set meanwhile, and the decodes asked for ahead must still happen; a
// clip that ended by then stays ended.
TEST_F(AudioDevice, SoundsAskedForBeforeALaterDeviceOpensAreHeardOnIt) {
    const auto out = assets_.Path() / "out.raw";
    test::ScopedEnv file("SDL_DISKAUDIOFILE", out.string());
    config_.audioDeviceLater = true;
    BootAudio(true, "disk");
    EXPECT_FALSE(Audio().HasDevice());
    ASSERT_TRUE(Audio().DevicePending());
    LoadSources(R"({"name": "Music", "components": {"AudioSource": {"clip": "Tone", "loop": true,
                                                                     "volume": 0.3}}},
                   {"name": "Click", "components": {"AudioSource": {"clip": "Blip"}}})");
    Audio().DecodeAhead({{"Long"}});
    Source("Music").Play();
    Source("Click").Play();
    Advance(0.3);  // the click is over before anyone could hear it
    Source("Music").SetVolume(1.f);

    Audio().OpenDevice();
    ASSERT_TRUE(Audio().HasDevice());
    EXPECT_TRUE(Source("Music").IsPlaying());
    EXPECT_FALSE(Source("Click").IsPlaying());
    EXPECT_EQ(Channels(), 1);
    test::SleepSeconds(0.4);
    const size_t music = DiskOutput::Written(out);
    for (int i = 0; i < 1000 && Audio().InBackground() > 0; ++i) test::SleepSeconds(0.01);
    Source("Click").PlayOneShot({"Long"});
    EXPECT_EQ(Audio().Decodes(), 1);  // the music's own; the effect came from the worker
    EXPECT_EQ(Channels(), 2);
    engine_.reset();

    const DiskOutput heard(out);
    ASSERT_GT(music, 2 * kMargin);
    // A tone of 12000 at full volume: at the volume the music was asked for with, 3600.
    EXPECT_GT(heard.Loudest(kMargin, music - kMargin), 8000);
}

// Long music streams from its file through the mixer's one music stream. It must behave as any
// clip does: heard at its source's volume, stopped by its source, and a second source playing
// long music at the same time sounds too, decoded whole, without cutting the first.
TEST_F(AudioDevice, StreamedMusicIsHeardFollowsItsSourceAndLetsASecondOnePlay) {
    const auto out = assets_.Path() / "out.raw";
    const std::string music = MakeOgg("Music", 21);
    if (music.empty()) GTEST_SKIP() << "sox could not write an ogg here";
    test::ScopedEnv file("SDL_DISKAUDIOFILE", out.string());
    BootAudio(true, "disk");
    ASSERT_TRUE(Audio().HasDevice());
    LoadSources(R"({"name": "A", "components": {"AudioSource": {"clip": "Music", "loop": true}}},
                   {"name": "B", "components": {"AudioSource": {"clip": "Music", "loop": true}}})");
    AudioSource& a = Source("A");
    AudioSource& b = Source("B");
    EXPECT_NEAR(Audio().ClipLength({music}), 21.0, 0.01);
    a.Play();
    test::SleepSeconds(0.4);
    const size_t second = DiskOutput::Written(out);
    b.Play();
    EXPECT_TRUE(a.IsPlaying());
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_EQ(Channels(), 2);
    Audio().Pause(true);
    test::SleepSeconds(0.2);
    EXPECT_TRUE(a.IsPlaying());
    Audio().Pause(false);
    a.Stop();
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_EQ(Channels(), 1);
    test::SleepSeconds(0.3);
    const size_t quiet = DiskOutput::Written(out);
    b.SetVolume(0.f);
    test::SleepSeconds(0.4);
    a.SetVolume(0.f);
    a.Play();  // the stream is free again
    test::SleepSeconds(0.4);
    EXPECT_EQ(Channels(), 2);
    engine_.reset();

    const DiskOutput heard(out);
    ASSERT_GT(second, 2 * kMargin);
    ASSERT_GT(heard.Bytes(), quiet + 2 * kMargin);
    EXPECT_GT(heard.Loudest(kMargin, second - kMargin), 8000);  // the stream alone
    EXPECT_EQ(heard.Loudest(quiet + 2 * kMargin, heard.Bytes()), 0);
}

}  // namespace
}  // namespace pd

namespace pd {
namespace {

// Effects decoded ahead play without a decode on the frame, at their true length, and a
// file that would not decode is still reported when it is played.
TEST_F(AudioDevice, EffectsDecodedAheadPlayWithoutADecodeOnTheFrame) {
    BootAudio(true);
    ASSERT_TRUE(Audio().HasDevice());
    Audio().DecodeAhead({{"Blip"}, {"Tone"}, {"Broken"}, {"Missing"}, {"Blip"}});
    for (int i = 0; i < 1000 && Audio().InBackground() > 0; ++i) test::SleepSeconds(0.01);
    ASSERT_EQ(Audio().InBackground(), 0u);
    LoadSources(R"({"name": "S", "components": {"AudioSource": {"clip": "Blip"}}})");
    Source("S").PlayOneShot({"Tone"});
    Source("S").Play();
    EXPECT_EQ(Audio().Decodes(), 0);
    EXPECT_EQ(Channels(), 2);
    EXPECT_NEAR(Audio().ClipLength({"Tone"}), 1.0, 0.01);
    EXPECT_NEAR(Audio().ClipLength({"Blip"}), 0.25, 0.01);

    EXPECT_EQ(Audio().ClipLength({"Broken"}), 0);
    EXPECT_EQ(Audio().ClipLength({"Missing"}), 0);
    int reported = 0;
    for (const auto& line : GetLog().Lines()) {
        reported +=
            line.level == Log::Level::Error && (line.text.find("\"Broken\"") != std::string::npos ||
                                                line.text.find("\"Missing\"") != std::string::npos);
    }
    EXPECT_EQ(reported, 2);
}

}  // namespace
}  // namespace pd

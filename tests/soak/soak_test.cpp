#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "game/GameRegistry.h"
#include "match/BallGenerate.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/SandboxAdClient.h"
#include "platform/app/Runtime.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/tween/Tween.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Hours of autoplayed match, fast-forwarded: what the scene holds must stay flat. Only the
// balls lost in the running round may pile up, and a round ends after a few of them.
TEST(Soak, HoursOfPlayLeaveNothingBehind) {
    const char* env = std::getenv("PADDLEDUNK_SOAK_HOURS");
    const int hours = env && *env ? std::atoi(env) : 2;
    test::TempDir data;
    EngineConfig config;
    config.assetDir = PADDLEDUNK_TEST_ASSETS;
    config.dataDir = data.Path();
    config.seed = 11;
    config.scene = "GamePlay";
    Runtime engine(config);
    engine.GetLog().SetEcho(false);
    engine.GetLog().SetKeep(false);
    RegisterGame(engine);
    StartAutoplay(engine);
    ASSERT_TRUE(engine.Init());
    ASSERT_TRUE(engine.GetScene().LoadScene("Boot"));
    engine.GetScene().EndOfFrame();
    engine.RunHeadless(60);  // past the boot, into the match

    auto lostBalls = [&] {
        SceneObject* o = engine.GetScene().Find("BallGenerate");
        auto* launcher = o ? o->GetComponent<BallGenerate>() : nullptr;
        return launcher ? launcher->Balls.size() : 0u;
    };
    const size_t baseObjects = engine.GetScene().ObjectCount() - lostBalls();
    const long baseRss = ResidentKilobytes();
    size_t maxExtra = 0;
    // A ball that sits still in flight for a whole minute has stuck on something: the game
    // would wait for it forever.
    auto ballInFlight = [&]() -> SceneObject* {
        SceneObject* o = engine.GetScene().Find("BallGenerate");
        return o && o->ChildCount() > 0 ? o->Child(0) : nullptr;
    };
    int stuckMinutes = 0;
    for (int h = 1; h <= hours; ++h) {
        for (int minute = 0; minute < 60; ++minute) {
            SceneObject* before = ballInFlight();
            const ObjectId id = before ? before->Id() : ObjectId{};
            const Vec3 at = before ? before->Position() : Vec3{};
            engine.RunHeadless(60);
            SceneObject* after = ballInFlight();
            if (before && after && after->Id() == id && after->Position() == at) ++stuckMinutes;
        }
        const size_t objects = engine.GetScene().ObjectCount();
        const size_t lost = lostBalls();
        maxExtra = std::max(maxExtra, objects - std::min(objects, baseObjects + lost));
        std::cout << "hour " << h << ": objects " << objects << " (lost balls " << lost
                  << "), tweens " << engine.Tweens().Count() << ", delayed calls "
                  << engine.GetScheduler().PendingInvokes() << ", routines "
                  << engine.GetScheduler().RunningRoutines() << ", resident "
                  << static_cast<double>(ResidentKilobytes()) / 1024.0 << " MB ("
                  << (ResidentKilobytes() - baseRss) << " kB since the first hour)\n";
        EXPECT_EQ(engine.GetScene().Name(), "GamePlay");
    }
    EXPECT_EQ(stuckMinutes, 0) << "a ball stuck in flight stalled the game";
    // A star or popup alive at the moment of a sample is fine; a pile is not.
    EXPECT_LE(maxExtra, 8u) << "objects grow beyond the lost balls of the running round";
    EXPECT_LE(engine.Tweens().Count(), 40u);
    EXPECT_LE(engine.GetScheduler().PendingInvokes(), 40u);
}

// Game hours of the whole loop (menu, shop, loading, matches, ads), one sample an hour taken
// in the menu, where every earlier scene is gone: what they left behind would show there.
TEST(Soak, HoursOfTheWholeGameLeaveNothingOfTheScenesGone) {
    const char* env = std::getenv("PADDLEDUNK_SOAK_HOURS");
    const int hours = env && *env ? std::atoi(env) : 2;
    test::TempDir data;
    EngineConfig config;
    config.assetDir = PADDLEDUNK_TEST_ASSETS;
    config.dataDir = data.Path();
    config.seed = 13;
    Runtime engine(config);
    engine.GetLog().SetEcho(false);
    engine.GetLog().SetKeep(false);
    RegisterGame(engine);
    StartAutoplay(engine);
    ASSERT_TRUE(engine.Init());
    ASSERT_TRUE(engine.GetScene().LoadScene("Boot"));
    engine.GetScene().EndOfFrame();

    struct Sample {
        size_t objects, tweens, invokes, routines, adLoads;
        int channels;
        long residentKb;
    };
    auto sampleInMenu = [&]() -> Sample {
        for (int waited = 0; waited < 1200 && engine.GetScene().Name() != "MainMenu"; ++waited) {
            engine.RunHeadless(1);
        }
        return {engine.GetScene().ObjectCount(),
                engine.Tweens().Count(),
                engine.GetScheduler().PendingInvokes(),
                engine.GetScheduler().RunningRoutines(),
                engine.Ads().Sandbox()->LoadsInFlight(),
                engine.Audio().ActiveChannels(),
                ResidentKilobytes()};
    };
    Sample first{};
    size_t maxObjects = 0, maxTweens = 0, maxInvokes = 0, maxRoutines = 0, maxAdLoads = 0;
    long maxGrowthKb = 0;
    for (int h = 1; h <= hours; ++h) {
        engine.RunHeadless(3600);
        const Sample s = sampleInMenu();
        ASSERT_EQ(engine.GetScene().Name(), "MainMenu")
            << "the player never came home in hour " << h;
        if (h == 1) first = s;
        maxObjects = std::max(maxObjects, s.objects);
        maxTweens = std::max(maxTweens, s.tweens);
        maxInvokes = std::max(maxInvokes, s.invokes);
        maxRoutines = std::max(maxRoutines, s.routines);
        maxAdLoads = std::max(maxAdLoads, s.adLoads);
        maxGrowthKb = std::max(maxGrowthKb, s.residentKb - first.residentKb);
        std::cout << "hour " << h << ": objects " << s.objects << ", tweens " << s.tweens
                  << ", delayed calls " << s.invokes << ", routines " << s.routines
                  << ", sound channels " << s.channels << ", ad requests in flight " << s.adLoads
                  << ", resident " << static_cast<double>(s.residentKb) / 1024.0 << " MB ("
                  << s.residentKb - first.residentKb << " kB since the first hour)\n";
    }
    // A firework or popup alive at the moment of a sample is fine; a pile is not.
    EXPECT_LE(maxObjects, first.objects + 8);
    EXPECT_LE(maxTweens, first.tweens + 8);
    EXPECT_LE(maxInvokes, first.invokes + 8);
    EXPECT_LE(maxRoutines, first.routines + 8);
    // One load at a time for each ad the game keeps: more would be requests never answered.
    EXPECT_LE(maxAdLoads, 3u);
#if defined(__SANITIZE_ADDRESS__)
    (void)maxGrowthKb;  // the sanitizer's quarantine holds freed memory: no figure to judge
#else
    EXPECT_LE(maxGrowthKb, 16 * 1024) << "resident memory keeps growing";
#endif
}

}  // namespace
}  // namespace pd

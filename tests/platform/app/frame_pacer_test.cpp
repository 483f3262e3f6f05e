#include "platform/app/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pd {
namespace {

// A clock the test steps: every read moves it on by 10 us (the spin before a slot reads it in
// a loop) and every sleep by what was slept, and a step can be planted to happen during the
// n-th sleep, as a clock set while the thread waits.
struct SteppedClock {
    static constexpr Uint64 kHz = 1'000'000;
    Uint64 now = 3600 * kHz;  // room to step back an hour
    std::vector<double> sleeps;
    int stepAtSleep = -1;
    long long step = 0;  // microseconds
    bool quit = false;
    int quitAtSleep = -1;

    FramePacer::Hooks Hooks() {
        FramePacer::Hooks h;
        h.now = [this] { return now += 10; };
        h.frequency = kHz;
        h.sleep = [this](double s) {
            sleeps.push_back(s);
            now += static_cast<Uint64>(s * kHz);
            if (static_cast<int>(sleeps.size()) == stepAtSleep) {
                now = static_cast<Uint64>(static_cast<long long>(now) + step);
            }
            if (static_cast<int>(sleeps.size()) == quitAtSleep) quit = true;
        };
        h.quitAsked = [this] { return quit; };
        return h;
    }
};

constexpr double kFrame = 1.0 / 60;

// However the clock moves, no wait sleeps longer than a frame at a time nor waits past the
// next slot by the clock, and a quit ends it at once.
TEST(FramePacerTest, AClockStepIsASkippedFrameAndNeverALongSleep) {
    const struct {
        const char* name;
        int stepAtSleep;
        long long stepMicros;
        int quitAtSleep;
        int sleepsAtMost;  // in the wait after the step
    } cases[] = {
        {"steady", -1, 0, -1, 2},
        {"back an hour while asleep", 1, -3'600'000'000LL, -1, 1},
        {"forward an hour while asleep", 1, 3'600'000'000LL, -1, 1},
        {"a quit while asleep", -1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedClock clock;
        FramePacer pacer(kFrame, clock.Hooks());
        pacer.WaitForNextSlot(true);  // onto the grid
        clock.sleeps.clear();
        clock.stepAtSleep = c.stepAtSleep;
        clock.step = c.stepMicros;
        clock.quitAtSleep = c.quitAtSleep;
        pacer.WaitForNextSlot(true);
        EXPECT_LE(static_cast<int>(clock.sleeps.size()), c.sleepsAtMost);
        for (double s : clock.sleeps) EXPECT_LE(s, kFrame + 1e-9);
        // The frames after go on at their pace from wherever the clock now is.
        clock.quit = false;
        clock.stepAtSleep = clock.quitAtSleep = -1;
        for (int frame = 0; frame < 3; ++frame) {
            clock.sleeps.clear();
            const Uint64 before = clock.now;
            pacer.WaitForNextSlot(true);
            EXPECT_LE(clock.now - before, static_cast<Uint64>(kFrame * SteppedClock::kHz) + 100);
            for (double s : clock.sleeps) EXPECT_LE(s, kFrame + 1e-9);
        }
    }
}

// A clock that was set back before the wait (between two frames) starts the grid anew instead
// of waiting out the hour.
TEST(FramePacerTest, AClockSetBackBetweenFramesWaitsNoLongerThanAFrame) {
    SteppedClock clock;
    FramePacer pacer(kFrame, clock.Hooks());
    pacer.WaitForNextSlot(true);
    clock.now -= 3600 * SteppedClock::kHz;
    const Uint64 before = clock.now;
    pacer.WaitForNextSlot(true);
    EXPECT_LE(clock.now - before, static_cast<Uint64>(kFrame * SteppedClock::kHz) + 100);
}

}  // namespace
}  // namespace pd

#include <gtest/gtest.h>

#include <cmath>

#include "platform/app/WakeMargin.h"

namespace pd {
namespace {

// The spin must start early enough to cover how late sleeps have been waking, never spin
// more than its cap, and come back down once the machine is quiet again.
TEST(WakeMarginTest, CoversLateWakesWithinItsBoundsAndRecovers) {
    struct Case {
        double late;
        double margin;
    };
    const Case cases[] = {
        {0.0001, WakeMargin::kLeast},         // a quiet machine
        {0.002, 0.002 + WakeMargin::kSpare},  // a busy one
        {0.020, WakeMargin::kMost},           // a stall: capped
        {-0.5, WakeMargin::kLeast},           // a clock that stepped back
        {std::nan(""), WakeMargin::kLeast},
    };
    for (const Case& c : cases) {
        WakeMargin m;
        m.Woke(c.late);
        EXPECT_NEAR(m.Seconds(), c.margin, 1e-9) << "late " << c.late;
    }

    WakeMargin m;
    m.Woke(0.002);
    m.Woke(0.0);
    EXPECT_GT(m.Seconds(), 0.002) << "one on-time wake does not forget a late one";
    for (int i = 0; i < 60 * 60; ++i) m.Woke(0.0002);
    EXPECT_NEAR(m.Seconds(), WakeMargin::kLeast, 1e-9) << "a minute of on-time wakes";
}

}  // namespace
}  // namespace pd

#include "platform/app/WakeMargin.h"

#include <algorithm>

namespace pd {

namespace {
// Per sleep; at one or two sleeps a frame, a late wake is forgotten over some ten seconds.
constexpr double kForget = 0.997;
}  // namespace

void WakeMargin::Woke(double late) {
    // A negative or nan lateness (a clock that stepped) tells nothing.
    if (!(late >= 0)) late = 0;
    latest_ = std::max(late, latest_ * kForget);
    margin_ = std::clamp(latest_ + kSpare, kLeast, kMost);
}

}  // namespace pd

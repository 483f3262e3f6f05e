#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace scores {

bool RateLimiter::Take(const std::string& key, int* retryAfterSeconds) {
    return Take(key, Clock::now(), retryAfterSeconds);
}

bool RateLimiter::Take(const std::string& key, Clock::time_point now, int* retryAfterSeconds) {
    if (perHour_ <= 0) return true;
    std::lock_guard lock(mutex_);
    Prune(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double hours = std::chrono::duration<double>(now - b.updated).count() / 3600.0;
        b.tokens = std::min(burst_, b.tokens + hours * perHour_);
        b.updated = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    if (retryAfterSeconds) {
        *retryAfterSeconds =
            std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) * 3600.0 / perHour_)));
    }
    return false;
}

// A full bucket is the same as none: dropping those keeps the map to the keys seen lately, so a
// flood of addresses cannot grow it without bound for long.
void RateLimiter::Prune(Clock::time_point now) {
    if (now - lastPrune_ < std::chrono::seconds(60)) return;
    lastPrune_ = now;
    const double refillHours = burst_ / perHour_;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double hours = std::chrono::duration<double>(now - it->second.updated).count() / 3600;
        if (hours >= refillHours) {
            it = buckets_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace scores

#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace scores {

// A bucket of `burst` tokens per key, refilled at `perHour` an hour: a key may spend the burst
// at once, then one token each 3600/perHour seconds. A limit of 0 an hour turns it off.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perHour, double burst) : perHour_(perHour), burst_(burst) {}

    // Takes one token for the key; false (and the seconds until one is back) when none is left.
    bool Take(const std::string& key, int* retryAfterSeconds = nullptr);
    bool Take(const std::string& key, Clock::time_point now, int* retryAfterSeconds);

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    void Prune(Clock::time_point now);

    double perHour_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastPrune_{};
};

}  // namespace scores

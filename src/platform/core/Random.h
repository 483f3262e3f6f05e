#pragma once
#include <cstdint>
#include <random>

namespace pd {

// The one seeded source of chance. Our own mapping from the generator's output keeps a seed
// repeatable across standard libraries.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed) { gen_.seed(static_cast<std::mt19937::result_type>(seed)); }

    // Uniform in [lo, hi); lo when the range is empty.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
        const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
        uint64_t v;
        do {
            v = gen_();
        } while (v >= limit);
        return static_cast<int>(lo + static_cast<int64_t>(v % span));
    }
    // Uniform in [lo, hi], both bounds included.
    float Range(float lo, float hi) {
        const double u = static_cast<double>(gen_()) / 4294967295.0;
        return static_cast<float>(lo + (static_cast<double>(hi) - lo) * u);
    }

private:
    std::mt19937 gen_;
};

}  // namespace pd

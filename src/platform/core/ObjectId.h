#pragma once
#include <cstdint>

namespace pd {

// A handle that outlives its object: the generation tells a reused slot from the old one.
struct ObjectId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool IsNull() const { return index == UINT32_MAX; }
    friend bool operator==(ObjectId a, ObjectId b) = default;
};

}  // namespace pd

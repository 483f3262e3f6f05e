#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/BitCast.h"

namespace pd {

// One stored preference: an int32 or a float, never both.
struct PrefValue {
    enum class Type : uint8_t { Int, Float };

    static PrefValue Int(int32_t v) { return {Type::Int, v, 0.0f}; }
    static PrefValue Float(float v) { return {Type::Float, 0, v}; }

    bool IsInt() const { return type == Type::Int; }
    bool IsFloat() const { return type == Type::Float; }

    // Floats compare bit for bit, so -0.0 vs 0.0 counts as a change and is saved as written.
    friend bool operator==(const PrefValue& a, const PrefValue& b) {
        if (a.type != b.type) return false;
        return a.IsInt() ? a.i == b.i
                         : std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
    }

    Type type = Type::Int;
    int32_t i = 0;  // meaningful when IsInt()
    float f = 0;    // meaningful when IsFloat()
};

// Every preference, sorted by key (byte order), keys unique.
using PrefEntries = std::vector<std::pair<std::string, PrefValue>>;

}  // namespace pd

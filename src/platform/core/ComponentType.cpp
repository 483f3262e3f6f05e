/*
 * Finds a field or method by exact name, scanning in the order described; the first match wins,
 * null means none.
 */
#include "platform/core/ComponentType.h"

namespace pd {

const FieldInfo* ComponentType::Field(std::string_view n) const {
    for (const auto& f : fields) {
        if (f.name == n) return &f;
    }
    return nullptr;
}

const MethodInfo* ComponentType::Method(std::string_view n) const {
    for (const auto& m : methods) {
        if (m.name == n) return &m;
    }
    return nullptr;
}

}  // namespace pd

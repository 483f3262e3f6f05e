/*
 * Looks component types up by name or by C++ type, giving null for one not registered. The name
 * map owns the entries; the type map only points at them.
 */
#include "platform/core/ComponentRegistry.h"

namespace pd {

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : byName_) out.push_back(n);
    return out;
}

}  // namespace pd

#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

// What a component's Describe and the scene files need comes with the registry.
#include "platform/core/Component.h"
#include "platform/core/ComponentSchema.h"
#include "platform/core/ComponentType.h"
#include "platform/core/FieldTraits.h"
#include "platform/core/JsonNesting.h"
#include "platform/core/MethodCall.h"
#include "platform/core/ResourcePath.h"
#include "platform/core/SceneRefs.h"

namespace pd {

// Every component type a scene file may name. Owned by the engine; filled at start-up by the
// platform's and the game's registration functions.
class ComponentRegistry {
public:
    template <class T>
    void Register(std::string name) {
        auto type = std::make_unique<ComponentType>();
        type->name = name;
        type->type = typeid(T);
        type->make = [] { return std::make_unique<T>(); };
        // A type that does not override a hook names the base's member, of the base's type.
        type->hasUpdate = !std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>;
        type->hasFixedUpdate =
            !std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>;
        ComponentSchema<T> schema(*type);
        T::Describe(schema);
        byType_[typeid(T)] = type.get();
        byName_[std::move(name)] = std::move(type);
    }
    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
};

}  // namespace pd

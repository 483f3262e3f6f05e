#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/JsonFwd.h"

namespace pd {

class RefChecker;
class RefResolver;
struct MethodCall;

struct FieldInfo {
    std::string name;
    std::string typeName;  // for error messages: "float", "list of 2D points"
    // Empty on success; the reason otherwise.
    std::function<std::string(const Json&, RefChecker&)> check;
    std::function<void(Component&, const Json&, RefResolver&)> apply;
};

struct MethodInfo {
    enum class Arg { None, Int, String, Object };
    std::string name;
    Arg arg = Arg::None;
    std::function<void(Component&, const MethodCall&)> call;
};

// One component type as scene files see it: how to make it, its fields and button methods.
struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    // Whether the type has its own per-frame and per-step hooks: the frame only visits those.
    bool hasUpdate = true;
    bool hasFixedUpdate = true;
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    TypeKinship kinship;
    const FieldInfo* Field(std::string_view n) const;
    const MethodInfo* Method(std::string_view n) const;
};

}  // namespace pd

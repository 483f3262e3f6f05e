#pragma once
#include <optional>
#include <string>

#include "platform/core/ObjectRef.h"

namespace pd {

struct MethodInfo;

// A button's bound method: the component on the target object and its argument.
struct MethodCall {
    ObjectRef target;
    std::string component;
    const MethodInfo* method = nullptr;
    std::optional<int> intArg;
    std::optional<std::string> stringArg;
    ObjectRef objectArg;  // by handle: an argument object destroyed since reads as null
    // Runs the method on the target's component; false if the target or component is gone.
    bool Call() const;
};

}  // namespace pd

#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ObjectRef.h"

namespace pd {

struct ObjectDef;
struct ComponentType;

// What a field's value may refer to while a scene file is checked.
class RefChecker {
public:
    virtual ~RefChecker() = default;
    // An object path as written in the file; empty error on success.
    virtual std::string CheckObject(const std::string& path) = 0;
    // The component types the object at that path carries (empty if none or not found).
    virtual std::vector<std::string> ComponentsAt(const std::string& path) = 0;
    virtual std::shared_ptr<const ObjectDef> Template(const std::string& name,
                                                      std::string& error) = 0;
    virtual const ComponentType* TypeNamed(const std::string& name) = 0;
};

// Turns checked references into live ones while the objects are made.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual ObjectRef Object(const std::string& path) = 0;
    virtual std::shared_ptr<const ObjectDef> Template(const std::string& name) = 0;
};

}  // namespace pd

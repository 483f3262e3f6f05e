/*
 * Turns pointers to a component's members into type-erased functions stored in a ComponentType.
 * ComponentRegistry::Register wraps a new type in a schema and passes it to T::Describe, where
 * calls can be chained because each returns the schema. A field gets a check, which returns an
 * error text or an empty string, and an apply that writes the value; a method gets a call function
 * and the kind of argument it takes.
 */
#pragma once
#include <map>
#include <string>
#include <type_traits>

#include "platform/core/ComponentType.h"
#include "platform/core/FieldTraits.h"

namespace pd {

// The description of one component type for scene files, written next to the class.
template <class T>
class ComponentSchema {
public:
    explicit ComponentSchema(ComponentType& type) : type_(type) {}

    template <class M>
    ComponentSchema& Field(std::string name, M T::*member) {
        // The check needs no component, so a value can be tested before one is made.
        type_.fields.push_back(
            {std::move(name), FieldTraits<M>::Name(),
             [](const Json& j, RefChecker& r) { return FieldTraits<M>::Check(j, r); },
             [member](Component& c, const Json& j, RefResolver& r) {
                 // The cast is unchecked: the component passed in must be a T.
                 static_cast<T&>(c).*member = FieldTraits<M>::Read(j, r);
             }});
        return *this;
    }
    // A field whose value is one of a few words.
    template <class E>
    ComponentSchema& Enum(std::string name, E T::*member, std::map<std::string, E> words) {
        std::string list;
        // The map is walked in key order, so the words "right" and "left" give "left, right"
        // however they were written.
        for (auto& [w, _] : words) list += (list.empty() ? "" : ", ") + w;
        type_.fields.push_back({std::move(name), "one of " + list,
                                [words, list](const Json& j, RefChecker&) -> std::string {
                                    // The kind is tested first because get<std::string>() throws
                                    // on a value that is not a string.
                                    if (!j.is_string() || !words.count(j.get<std::string>())) {
                                        return "expected one of " + list;
                                    }
                                    return "";
                                },
                                [member, words](Component& c, const Json& j, RefResolver&) {
                                    // Both get() and at() throw on a bad value, so apply relies on
                                    // the check having passed.
                                    static_cast<T&>(c).*member = words.at(j.get<std::string>());
                                }});
        return *this;
    }
    // A field with its own reading rule (a setter, or a value that needs converting).
    template <class M>
    ComponentSchema& Setter(std::string name, void (T::*setter)(M)) {
        using V = std::remove_cvref_t<M>;
        // V is the parameter without reference and const: a setter taking const std::string& is
        // read through FieldTraits<std::string>.
        type_.fields.push_back(
            {std::move(name), FieldTraits<V>::Name(),
             [](const Json& j, RefChecker& r) { return FieldTraits<V>::Check(j, r); },
             [setter](Component& c, const Json& j, RefResolver& r) {
                 (static_cast<T&>(c).*setter)(FieldTraits<V>::Read(j, r));
             }});
        return *this;
    }
    ComponentSchema& Method(std::string name, void (T::*m)()) {
        type_.methods.push_back(
            {std::move(name), MethodInfo::Arg::None,
             [m](Component& c, const MethodCall&) { (static_cast<T&>(c).*m)(); }});
        return *this;
    }
    // The overload is chosen by the method's own parameter. A call without a number passes 0.
    ComponentSchema& Method(std::string name, void (T::*m)(int)) {
        type_.methods.push_back(
            {std::move(name), MethodInfo::Arg::Int, [m](Component& c, const MethodCall& call) {
                 (static_cast<T&>(c).*m)(call.intArg.value_or(0));
             }});
        return *this;
    }
    // A call without a string passes an empty one.
    ComponentSchema& Method(std::string name, void (T::*m)(std::string)) {
        type_.methods.push_back(
            {std::move(name), MethodInfo::Arg::String, [m](Component& c, const MethodCall& call) {
                 (static_cast<T&>(c).*m)(call.stringArg.value_or(""));
             }});
        return *this;
    }
    // The argument is an object of the scene, written as its path.
    ComponentSchema& Method(std::string name, void (T::*m)(SceneObject*)) {
        type_.methods.push_back(
            {std::move(name), MethodInfo::Arg::Object, [m](Component& c, const MethodCall& call) {
                 (static_cast<T&>(c).*m)(call.objectArg.Get());
             }});
        return *this;
    }

private:
    // The stored functions capture member pointers, not the schema, so the schema may go once
    // Describe returns.
    ComponentType& type_;
};

}  // namespace pd

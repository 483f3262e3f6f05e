/*
 * Gives each supported field type the same three static functions: Name for messages, Check to
 * test a JSON value, and Read to convert it. Code that handles fields generically can therefore
 * pick the right conversion from the C++ type alone. The primary template has no body, so using a
 * type without a specialization fails to compile. Check has to succeed before Read, because Read
 * assumes the right JSON type, size and range. Lists delegate to the traits of their element type,
 * so they work for any type supported here, including other lists.
 */
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/JsonFwd.h"
#include "platform/core/Math.h"
#include "platform/core/MethodCall.h"
#include "platform/core/ObjectRef.h"
#include "platform/core/ResourcePath.h"
#include "platform/core/SceneRefs.h"

namespace pd {

// How each field type reads from a scene file.
template <class M, class = void>
struct FieldTraits;

// Returns an empty text when the number fits an int or a float. With integer set, 3.0 is refused
// because JSON stores it as floating point; without it, 3 and 3.0 both pass.
std::string CheckNumber(const Json& j, bool integer);
// Accepts an array with minDims to maxDims entries, all of them numbers. The error wording tells
// only the fixed size apart from the two-or-three form.
std::string CheckPoint(const Json& j, int minDims, int maxDims);
Vec3 ReadPoint(const Json& j);
std::string CheckRef(const Json& j, RefChecker& refs, bool allowTemplate);
ObjectRef ReadRef(const Json& j, RefResolver& refs);

template <>
struct FieldTraits<int> {
    static std::string Name() { return "integer"; }
    static std::string Check(const Json& j, RefChecker&) { return CheckNumber(j, true); }
    // get<int> narrows without a range test, so it relies on the limits in CheckNumber.
    static int Read(const Json& j, RefResolver&) { return j.get<int>(); }
};
template <>
struct FieldTraits<float> {
    static std::string Name() { return "number"; }
    static std::string Check(const Json& j, RefChecker&) { return CheckNumber(j, false); }
    static float Read(const Json& j, RefResolver&) { return j.get<float>(); }
};
template <>
struct FieldTraits<bool> {
    static std::string Name() { return "true or false"; }
    static std::string Check(const Json& j, RefChecker&) {
        // Only true and false pass; 0 and 1 are not converted.
        return j.is_boolean() ? "" : "expected true or false";
    }
    static bool Read(const Json& j, RefResolver&) { return j.get<bool>(); }
};
template <>
struct FieldTraits<std::string> {
    static std::string Name() { return "text"; }
    static std::string Check(const Json& j, RefChecker&) {
        return j.is_string() ? "" : "expected a text in quotes";
    }
    static std::string Read(const Json& j, RefResolver&) { return j.get<std::string>(); }
};
template <>
struct FieldTraits<SpritePath> {
    static std::string Name() { return "sprite path"; }
    static std::string Check(const Json& j, RefChecker&) {
        // Tests only that the value is text, not whether such a sprite exists.
        return j.is_string() ? "" : "expected a sprite path";
    }
    static SpritePath Read(const Json& j, RefResolver&) { return {j.get<std::string>()}; }
};
template <>
struct FieldTraits<ClipPath> {
    static std::string Name() { return "clip path"; }
    static std::string Check(const Json& j, RefChecker&) {
        return j.is_string() ? "" : "expected a clip path";
    }
    static ClipPath Read(const Json& j, RefResolver&) { return {j.get<std::string>()}; }
};
template <>
struct FieldTraits<Vec2> {
    static std::string Name() { return "2D point"; }
    static std::string Check(const Json& j, RefChecker&) { return CheckPoint(j, 2, 2); }
    // Exactly two numbers have passed Check, so the z that ReadPoint fills in is 0 and is dropped.
    static Vec2 Read(const Json& j, RefResolver&) { return ReadPoint(j).XY(); }
};
template <>
struct FieldTraits<Vec3> {
    static std::string Name() { return "3D point"; }
    // The third number is optional, and a missing z reads as 0.
    static std::string Check(const Json& j, RefChecker&) { return CheckPoint(j, 2, 3); }
    static Vec3 Read(const Json& j, RefResolver&) { return ReadPoint(j); }
};
template <>
struct FieldTraits<Color> {
    static std::string Name() { return "colour"; }
    static std::string Check(const Json& j, RefChecker&);
    static Color Read(const Json& j, RefResolver&);
};
template <>
struct FieldTraits<ObjectRef> {
    static std::string Name() { return "object reference"; }
    // A plain reference may name a "#Template", unlike the target of a method call.
    static std::string Check(const Json& j, RefChecker& r) { return CheckRef(j, r, true); }
    static ObjectRef Read(const Json& j, RefResolver& r) { return ReadRef(j, r); }
};
template <>
struct FieldTraits<MethodCall> {
    static std::string Name() { return "method call"; }
    static std::string Check(const Json& j, RefChecker& r);
    static MethodCall Read(const Json& j, RefResolver& r);
};
template <class E>
struct FieldTraits<std::vector<E>> {
    static std::string Name() { return "list of " + FieldTraits<E>::Name(); }
    static std::string Check(const Json& j, RefChecker& r) {
        // Null is not an empty list and is refused, while [] passes and reads as an empty vector.
        if (!j.is_array()) return "expected a list of " + FieldTraits<E>::Name();
        for (size_t i = 0; i < j.size(); ++i) {
            std::string e = FieldTraits<E>::Check(j[i], r);
            // Stops at the first bad entry, counting from 0: [1, "a"] as a list of numbers gives
            // "entry 1: expected a number". Nested lists chain these prefixes.
            if (!e.empty()) return "entry " + std::to_string(i) + ": " + e;
        }
        return "";
    }
    static std::vector<E> Read(const Json& j, RefResolver& r) {
        std::vector<E> out;
        out.reserve(j.size());
        for (const auto& e : j) out.push_back(FieldTraits<E>::Read(e, r));
        return out;
    }
};

}  // namespace pd

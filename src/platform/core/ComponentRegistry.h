#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/ObjectRef.h"

namespace pd {

using Json = nlohmann::ordered_json;
struct ObjectDef;

// Resource paths, typed so a scene file says which kind of resource a field names.
struct SpritePath {
    std::string path;
    bool Empty() const { return path.empty(); }
    friend bool operator==(const SpritePath&, const SpritePath&) = default;
};
struct ClipPath {
    std::string path;
    bool Empty() const { return path.empty(); }
    friend bool operator==(const ClipPath&, const ClipPath&) = default;
};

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

// A button's bound method: the component on the target object and its argument.
struct MethodInfo;
struct ComponentType;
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

// How each field type reads from a scene file.
template <class M, class = void>
struct FieldTraits;

// Reading, checking and copying JSON values all recurse as deep as the brackets nest, so a
// hostile file of nothing but '[' would overflow the stack: files nested deeper than this are
// refused before they are read. Real scene and settings files stay far below it.
inline constexpr int kMaxJsonNesting = 128;
// How deep the brackets of a JSON text nest, strings skipped; no recursion of its own.
int JsonNestingDepth(std::string_view text);

std::string CheckNumber(const Json& j, bool integer);
std::string CheckPoint(const Json& j, int minDims, int maxDims);
Vec3 ReadPoint(const Json& j);
std::string CheckRef(const Json& j, RefChecker& refs, bool allowTemplate);
ObjectRef ReadRef(const Json& j, RefResolver& refs);

template <>
struct FieldTraits<int> {
    static std::string Name() { return "integer"; }
    static std::string Check(const Json& j, RefChecker&) { return CheckNumber(j, true); }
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
    static Vec2 Read(const Json& j, RefResolver&) { return ReadPoint(j).XY(); }
};
template <>
struct FieldTraits<Vec3> {
    static std::string Name() { return "3D point"; }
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
        if (!j.is_array()) return "expected a list of " + FieldTraits<E>::Name();
        for (size_t i = 0; i < j.size(); ++i) {
            std::string e = FieldTraits<E>::Check(j[i], r);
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

// The description of one component type for scene files, written next to the class.
template <class T>
class ComponentSchema {
public:
    explicit ComponentSchema(ComponentType& type) : type_(type) {}

    template <class M>
    ComponentSchema& Field(std::string name, M T::*member) {
        type_.fields.push_back(
            {std::move(name), FieldTraits<M>::Name(),
             [](const Json& j, RefChecker& r) { return FieldTraits<M>::Check(j, r); },
             [member](Component& c, const Json& j, RefResolver& r) {
                 static_cast<T&>(c).*member = FieldTraits<M>::Read(j, r);
             }});
        return *this;
    }
    // A field whose value is one of a few words.
    template <class E>
    ComponentSchema& Enum(std::string name, E T::*member, std::map<std::string, E> words) {
        std::string list;
        for (auto& [w, _] : words) list += (list.empty() ? "" : ", ") + w;
        type_.fields.push_back({std::move(name), "one of " + list,
                                [words, list](const Json& j, RefChecker&) -> std::string {
                                    if (!j.is_string() || !words.count(j.get<std::string>())) {
                                        return "expected one of " + list;
                                    }
                                    return "";
                                },
                                [member, words](Component& c, const Json& j, RefResolver&) {
                                    static_cast<T&>(c).*member = words.at(j.get<std::string>());
                                }});
        return *this;
    }
    // A field with its own reading rule (a setter, or a value that needs converting).
    template <class M>
    ComponentSchema& Setter(std::string name, void (T::*setter)(M)) {
        using V = std::remove_cvref_t<M>;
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
    ComponentSchema& Method(std::string name, void (T::*m)(int)) {
        type_.methods.push_back(
            {std::move(name), MethodInfo::Arg::Int, [m](Component& c, const MethodCall& call) {
                 (static_cast<T&>(c).*m)(call.intArg.value_or(0));
             }});
        return *this;
    }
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
    ComponentType& type_;
};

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

/*
 * Checks JSON field values and turns them into numbers, points, colours, object references and
 * method calls. The work is split in two passes: a check returns an empty string for a good value
 * or the text of the first problem, and the matching read converts without checking again. A read
 * therefore relies on its check having passed on the same JSON. Checks look names up through a
 * RefChecker, reads through a RefResolver.
 */
#include "platform/core/FieldTraits.h"

#include <cmath>
#include <cstdint>

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"

namespace pd {

std::string CheckNumber(const Json& j, bool integer) {
    if (integer) {
        if (!j.is_number_integer()) return "expected a whole number";
        // Unsigned values are compared as uint64_t, because one above the int64_t range would wrap
        // to a negative number and be judged wrongly. 2147483647 passes and 2147483648 does not;
        // 5.0 was already refused above, being stored as a float.
        if (j.is_number_unsigned()
                ? j.get<uint64_t>() > INT32_MAX
                : (j.get<int64_t>() > INT32_MAX || j.get<int64_t>() < INT32_MIN)) {
            return "number out of range";
        }
        return "";
    }
    if (!j.is_number()) return "expected a number";
    const double v = j.get<double>();
    // The limit sits just under the largest float (about 3.4e38), so a checked value stays finite
    // when a read narrows it.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return "number out of range";
    return "";
}

std::string CheckPoint(const Json& j, int minDims, int maxDims) {
    const std::string want = minDims == maxDims ? "[x, y]" : "[x, y] or [x, y, z]";
    if (!j.is_array() || static_cast<int>(j.size()) < minDims ||
        static_cast<int>(j.size()) > maxDims) {
        return "expected " + want;
    }
    for (const auto& e : j) {
        if (!CheckNumber(e, false).empty()) return "expected " + want + " of numbers";
    }
    return "";
}

// Needs an array of at least two numbers, as CheckPoint ensures with minDims of 2 or more; a
// missing z becomes 0.
Vec3 ReadPoint(const Json& j) {
    Vec3 v;
    v.x = j[0].get<float>();
    v.y = j[1].get<float>();
    v.z = j.size() > 2 ? j[2].get<float>() : 0.f;
    return v;
}

std::string FieldTraits<Color>::Check(const Json& j, RefChecker&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // The length is tested first, so s[0] is only read on a string that has it.
        const bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        return hex ? "" : "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]";
    }
    if (!j.is_array() || j.size() < 3 || j.size() > 4) {
        return "expected a colour [r, g, b] or [r, g, b, a] from 0 to 1";
    }
    for (const auto& e : j) {
        if (!e.is_number() || e.get<double>() < 0 || e.get<double>() > 1) {
            return "colour parts go from 0 to 1";
        }
    }
    return "";
}

Color FieldTraits<Color>::Read(const Json& j, RefResolver&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        auto byte = [&](size_t at) {
            // Each pair of hex digits becomes a part from 0 to 1: "#ff8000" gives 1, 128/255
            // (about 0.502) and 0, with alpha 1 as there is no fourth pair.
            return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.f;
        };
        return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
    }
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
            j.size() > 3 ? j[3].get<float>() : 1.f};
}

std::string CheckRef(const Json& j, RefChecker& refs, bool allowTemplate) {
    // Null is a valid reference to nothing, and ReadRef turns it into an empty ObjectRef.
    if (j.is_null()) return "";
    if (!j.is_string()) return "expected an object path or \"#Template\"";
    const std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') {
        if (!allowTemplate) return "a template is not allowed here";
        std::string err;
        return refs.Template(s.substr(1), err) ? "" : err;
    }
    return refs.CheckObject(s);
}

// Splits templates from paths by the leading '#' just as CheckRef does; the two must stay in step.
ObjectRef ReadRef(const Json& j, RefResolver& refs) {
    if (j.is_null()) return {};
    const std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') return ObjectRef(refs.Template(s.substr(1)));
    return refs.Object(s);
}

std::string FieldTraits<MethodCall>::Check(const Json& j, RefChecker& r) {
    if (!j.is_object() || !j.contains("target") || !j.contains("component") ||
        !j.contains("method")) {
        return "expected {\"target\": path, \"component\": type, \"method\": name, \"arg\"?}";
    }
    // Refusing unknown keys makes a misspelt "arg" an error instead of a silently dropped
    // argument.
    for (auto& [k, v] : j.items()) {
        if (k != "target" && k != "component" && k != "method" && k != "arg") {
            return "unknown key \"" + k + "\" in a method call";
        }
    }
    // This also refuses a null target, which CheckRef alone would let through.
    if (!j["target"].is_string() || !j["component"].is_string() || !j["method"].is_string()) {
        return "target, component and method are texts";
    }
    if (std::string e = CheckRef(j["target"], r, false); !e.empty()) return e;
    const std::string target = j["target"].get<std::string>();
    const std::string comp = j["component"].get<std::string>();
    const std::string method = j["method"].get<std::string>();
    bool carries = false;
    // The component must sit on the target itself; that its type exists is not enough.
    for (const auto& c : r.ComponentsAt(target)) carries = carries || c == comp;
    if (!carries) return "\"" + target + "\" carries no component \"" + comp + "\"";
    const ComponentType* type = r.TypeNamed(comp);
    // An unknown type and an unknown method end in the same message, since both leave m null.
    const MethodInfo* m = type ? type->Method(method) : nullptr;
    if (!m) return comp + " has no button method \"" + method + "\"";
    const bool hasArg = j.contains("arg");
    switch (m->arg) {
        case MethodInfo::Arg::None:
            if (hasArg) return comp + "." + method + " takes no argument";
            break;
        case MethodInfo::Arg::Int:
            if (!hasArg || !CheckNumber(j["arg"], true).empty()) {
                return comp + "." + method + " takes a whole number";
            }
            break;
        case MethodInfo::Arg::String:
            if (!hasArg || !j["arg"].is_string()) return comp + "." + method + " takes a text";
            break;
        case MethodInfo::Arg::Object:
            if (!hasArg || !j["arg"].is_string()) {
                return comp + "." + method + " takes an object's path";
            }
            // The prefix tells a bad argument path from a bad target path, as both errors come
            // from CheckRef.
            if (std::string e = CheckRef(j["arg"], r, false); !e.empty()) return "arg: " + e;
            break;
    }
    return "";
}

MethodCall FieldTraits<MethodCall>::Read(const Json& j, RefResolver& r) {
    MethodCall call;
    call.target = ReadRef(j["target"], r);
    call.component = j["component"].get<std::string>();
    if (j.contains("arg")) {
        if (j["arg"].is_number_integer()) call.intArg = j["arg"].get<int>();
        // An object argument is a string too, and its kind is known only once the method is found,
        // so the text is kept for now.
        if (j["arg"].is_string()) call.stringArg = j["arg"].get<std::string>();
    }
    if (SceneObject* o = call.target.Get()) {
        for (const auto& c : o->Components()) {
            // The method is looked up through the component on the resolved target; if the target
            // resolves to nothing, this step leaves call.method unset.
            if (c->Type() && c->Type()->name == call.component) {
                call.method = c->Type()->Method(j["method"].get<std::string>());
            }
        }
    }
    // Now the argument is known to be a path: it is resolved into objectArg, and the text is
    // cleared so that only one form remains.
    if (call.method && call.method->arg == MethodInfo::Arg::Object) {
        call.objectArg = ReadRef(j["arg"], r);
        call.stringArg.reset();
    }
    return call;
}

}  // namespace pd

/*
 * Collects the sprite paths held in a scene's component fields by walking its objects depth first.
 * Object hands each field to Field, which picks Sprite or Reference by the declared type name, and
 * Reference goes back into Object for a template. The two seen sets last for the whole walk, so
 * paths come out once, in the order first met.
 */
#include "platform/core/SceneSprites.h"

#include <unordered_set>

#include "platform/core/ComponentType.h"

namespace pd {

namespace {

struct Walk {
    const std::unordered_map<std::string, std::shared_ptr<const ObjectDef>>& templates;
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> templatesSeen;

    void Sprite(const Json& j) {
        if (j.is_string() && !j.get_ref<const std::string&>().empty() &&
            seen.insert(j.get<std::string>()).second) {
            paths.push_back(j.get<std::string>());
        }
    }
    // "#Name" is a template; a template may refer to others, and to itself.
    void Reference(const Json& j) {
        if (!j.is_string()) return;
        const auto& s = j.get_ref<const std::string&>();
        // The name is noted before the template is walked, so one that refers to itself stops here
        // the second time.
        if (s.size() < 2 || s[0] != '#' || !templatesSeen.insert(s.substr(1)).second) return;
        if (auto it = templates.find(s.substr(1)); it != templates.end() && it->second) {
            Object(*it->second);
        }
    }
    void Field(const FieldValue& f) {
        if (!f.field) return;
        const std::string& type = f.field->typeName;
        // "list of sprite path" loses its first 8 characters and leaves "sprite path".
        const bool list = type.starts_with("list of ");
        const std::string element = list ? type.substr(8) : type;
        const bool sprite = element == "sprite path";
        const bool ref = element == "object reference";
        if (!sprite && !ref) return;
        auto one = [&](const Json& v) { sprite ? Sprite(v) : Reference(v); };
        if (!list) return one(f.value);
        if (f.value.is_array()) {
            for (const Json& v : f.value) one(v);
        }
    }
    void Object(const ObjectDef& o) {
        for (const ComponentDef& c : o.components) {
            for (const FieldValue& f : c.fields) Field(f);
        }
        for (const ObjectDef& child : o.children) Object(child);
    }
};

}  // namespace

std::vector<std::string> SpritePathsOf(
    const SceneDef& def,
    const std::unordered_map<std::string, std::shared_ptr<const ObjectDef>>& templates) {
    Walk walk{templates, {}, {}, {}};
    for (const ObjectDef& o : def.objects) walk.Object(o);
    // The move is needed: a member of a local is not moved implicitly, so without it the vector
    // would be copied.
    return std::move(walk.paths);
}

}  // namespace pd

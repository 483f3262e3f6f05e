/*
 * Turns scene and template text into definition trees and returns one only after the whole tree
 * has passed its checks. Control runs in two passes: ParseObject builds the tree recursively,
 * copying templates in and laying the entry's own values over them, then CheckTree hands the field
 * values to their checks. The second pass needs a finished tree, because a value may name an
 * object listed after it. A Context carries the first error and the roots for one text. Templates
 * come through LoadTemplate, which shares the engine's cache and counts its own nesting in depth_.
 */
#include "platform/core/SceneLoader.h"

#include <functional>

#include "platform/core/Engine.h"
#include "platform/core/FileIo.h"

namespace pd {

namespace {

// Compared with depth_, which is raised around each template parse: depths 0 to 15 may parse, and
// a seventeenth template inside sixteen others is refused.
constexpr int kMaxTemplateDepth = 16;
// True means refuse, with the reason in `error`. The raw text is measured before it is parsed,
// which also bounds ParseObject, since that calls itself once per level of nested children.
bool TooDeep(const std::string& text, const std::string& file, std::string& error) {
    if (JsonNestingDepth(text) <= kMaxJsonNesting) return false;
    error = file + ": nests deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    return true;
}

// Far beyond any scene this game has; a larger file is refused unread.
constexpr std::size_t kMaxSceneFileBytes = 16 << 20;

// False with `why` empty when there is no such file, with the reason when it cannot be used.
bool ReadFile(const std::filesystem::path& path, std::string& out, std::string& why) {
    FileRead read = ReadRegularFile(path, kMaxSceneFileBytes);
    if (read.status != FileRead::Status::Ok) {
        why = DescribeReadFailure(read);
        return false;
    }
    out = std::move(read.bytes);
    return true;
}

// Finds a node of a definition by path; `roots` are the top level (a scene's objects, or the
// one root of a template, which the empty path names).
const ObjectDef* FindDef(const ObjectDef* root, const std::vector<ObjectDef>* roots,
                         const std::string& path) {
    // For a scene `root` is null, so the empty path finds nothing there; for a template it finds
    // the root object.
    if (path.empty() || path == ".") return root;
    auto segs = SplitPath(path);
    if (!segs) return nullptr;
    // A template's paths start below its root and leave the root's own name out, while a scene's
    // paths start with the name of a top-level object.
    const std::vector<ObjectDef>* level = root ? &root->children : roots;
    const ObjectDef* node = nullptr;
    for (const auto& seg : *segs) {
        if (!level) return nullptr;
        node = nullptr;
        size_t seen = 0;
        for (const auto& c : *level) {
            // `seen` goes up only on a matching name, so the index counts siblings of the same
            // name, not positions. Among Coin, Gem, Coin, index 1 fails on the first Coin (0 ==
            // 1), skips Gem and takes the third entry.
            if (c.name == seg.name && seen++ == seg.index) {
                node = &c;
                break;
            }
        }
        if (!node) return nullptr;
        level = &node->children;
    }
    return node;
}

ObjectDef* FindDefMutable(ObjectDef& root, const std::string& path) {
    // The cast only gives back the write access the caller already had, as `root` came in
    // non-const and the node found lies inside it.
    return const_cast<ObjectDef*>(FindDef(&root, nullptr, path));
}

// Moves the values of a whole copied tree to the place `at`. With base "" and `at`
// "Canvas/Button", a value naming "Label" is then looked up as "Canvas/Button/Label". Children get
// the same `at`, not their own path, because bases count from the template's root.
void Rebase(ObjectDef& def, const std::string& at) {
    for (auto& c : def.components) {
        for (auto& f : c.fields) f.base = JoinPath(at, f.base);
    }
    for (auto& child : def.children) Rebase(child, at);
}

}  // namespace

// The state of one text being parsed, and what field checks ask about it. One of `root` and
// `roots` is set, and only once parsing is over; until then lookups find nothing. A nested
// template gets a Context of its own.
struct SceneLoader::Context : RefChecker {
    SceneLoader* loader = nullptr;
    std::string file;
    std::string error;
    bool isTemplate = false;
    const ObjectDef* root = nullptr;                // template root
    const std::vector<ObjectDef>* roots = nullptr;  // scene objects
    std::string base;                               // of the value being checked

    // Keeps the first error and drops later ones, so the message names the earliest cause. The
    // result is false in both cases, which lets a parse step fail with `return ctx.Fail(...)`.
    bool Fail(const std::string& objectPath, const std::string& what) {
        if (error.empty()) {
            error = file + ": " + (objectPath.empty() ? std::string("(root)") : objectPath) + ": " +
                    what;
        }
        return false;
    }
    // An empty answer means the reference is good. A malformed path is told apart from a missing
    // object, and "" and "." skip the syntax test because FindDef treats them as the root.
    std::string CheckObject(const std::string& path) override {
        if (!SplitPath(path) && !path.empty() && path != ".")
            return "bad object path \"" + path + "\"";
        if (!FindDef(root, roots, JoinPath(base, path))) {
            return "no object at \"" + path + "\"";
        }
        return "";
    }
    // The list is empty both for an object without components and for a path that finds nothing.
    // Two components of one type give its name twice.
    std::vector<std::string> ComponentsAt(const std::string& path) override {
        std::vector<std::string> out;
        if (const ObjectDef* d = FindDef(root, roots, JoinPath(base, path))) {
            for (const auto& c : d->components) out.push_back(c.type->name);
        }
        return out;
    }
    // Goes through the same loader, so templates asked for by a field check count towards the same
    // depth_ as those named by "template" entries.
    std::shared_ptr<const ObjectDef> Template(const std::string& name, std::string& err) override {
        return loader->LoadTemplate(name, err);
    }
    const ComponentType* TypeNamed(const std::string& name) override {
        return loader->engine_.Registry().Find(name);
    }
};

namespace {

// The text as JSON, or false with the reason in `error`.
bool ParseJson(const std::string& text, const std::string& file, Json& out, std::string& error) {
    if (TooDeep(text, file, error)) return false;
    // With exceptions switched off, a syntax error comes back as a discarded value, which has to
    // be tested before anything reads it.
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        error = file + ": not valid JSON";
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<SceneDef> SceneLoader::LoadSceneFile(const std::string& sceneName,
                                                     std::string& error) {
    // Separators and ".." are refused so that the name stays a single file name inside the scenes
    // folder. Such a name never reaches ReadFile, so `why` stays empty and it is reported as
    // unknown.
    const bool plainName = !sceneName.empty() &&
                           sceneName.find_first_of("/\\") == std::string::npos &&
                           sceneName.find("..") == std::string::npos;
    const auto file = engine_.AssetDir() / "scenes" / (sceneName + ".json");
    std::string text, why;
    if (!plainName || !ReadFile(file, text, why)) {
        error = why.empty() ? "unknown scene \"" + EscapeForLog(sceneName) + "\" (no file " +
                                  EscapeForLog(file.string()) + ")"
                            : EscapeForLog(file.string()) + ": " + why;
        return nullptr;
    }
    auto def = ParseScene(text, file.string(), error);
    // The name inside the file must equal the one asked for, so a copied or renamed file whose
    // "scene" was left unchanged is refused.
    if (def && def->name != sceneName) {
        error = file.string() + ": the file names its scene \"" + def->name + "\", not \"" +
                sceneName + "\"";
        return nullptr;
    }
    return def;
}

std::shared_ptr<SceneDef> SceneLoader::ParseScene(const std::string& text, const std::string& file,
                                                  std::string& error) {
    Json j;
    if (!ParseJson(text, file, j, error)) return nullptr;
    Context ctx;
    ctx.loader = this;
    ctx.file = file;
    auto def = std::make_shared<SceneDef>();
    def->file = file;
    if (!j.is_object()) {
        ctx.Fail("", "a scene file is an object with \"scene\" and \"objects\"");
    } else {
        for (auto& [k, v] : j.items()) {
            if (k != "scene" && k != "objects" && k != "holdsUnderPopups") {
                ctx.Fail("", "unknown key \"" + k + "\"");
            }
        }
        // Asks contains first because `[]` on a non-const JSON object would insert a null under a
        // missing key.
        if (!j.contains("scene") || !j["scene"].is_string()) {
            ctx.Fail("", "\"scene\" must name the scene");
        } else {
            def->name = j["scene"].get<std::string>();
        }
        if (!j.contains("objects") || !j["objects"].is_array()) {
            ctx.Fail("", "\"objects\" must be a list");
        }
        if (j.contains("holdsUnderPopups")) {
            if (j["holdsUnderPopups"].is_boolean()) {
                def->holdsUnderPopups = j["holdsUnderPopups"].get<bool>();
            } else {
                ctx.Fail("", "\"holdsUnderPopups\" must be true or false");
            }
        }
    }
    // Fail does not leave this function, so the error text decides whether to go on. Past this
    // point "objects" is known to be a list.
    if (ctx.error.empty()) {
        for (const auto& o : j["objects"]) {
            ObjectDef od;
            if (!ParseObject(o, ctx, "", od, false)) break;
            def->objects.push_back(std::move(od));
        }
    }
    if (ctx.error.empty()) {
        // Set once the list is complete: a reference may point forward, to an object that was not
        // yet there while its owner was parsed.
        ctx.roots = &def->objects;
        // The result can be ignored, since a failed check has left its message in ctx.error, which
        // is tested next.
        CheckTree(nullptr, def->objects, ctx);
    }
    if (!ctx.error.empty()) {
        error = ctx.error;
        return nullptr;
    }
    return def;
}

std::shared_ptr<const ObjectDef> SceneLoader::LoadTemplate(const std::string& name,
                                                           std::string& error) {
    // A name gets into the cache only after its file was read and passed, so a hit needs neither
    // the name test nor the depth test.
    if (auto cached = engine_.TemplateCache().find(name); cached != engine_.TemplateCache().end()) {
        return cached->second;
    }
    const bool plainName = !name.empty() && name.find_first_of("/\\") == std::string::npos &&
                           name.find("..") == std::string::npos;
    const auto file = engine_.AssetDir() / "scenes" / "templates" / (name + ".json");
    std::string text, why;
    if (!plainName || !ReadFile(file, text, why)) {
        error = why.empty() ? "unknown template \"" + EscapeForLog(name) + "\" (no file " +
                                  EscapeForLog(file.string()) + ")"
                            : EscapeForLog(file.string()) + ": " + why;
        return nullptr;
    }
    // A template that holds itself is not cached until its parse ends, so each inner copy misses
    // the cache and comes back here one level deeper, until this limit stops it.
    if (depth_ >= kMaxTemplateDepth) {
        error = file.string() + ": templates nest too deep (a template that holds itself?)";
        return nullptr;
    }
    ++depth_;
    auto def = ParseTemplate(text, file.string(), error);
    --depth_;
    // Failures are not cached, so a later request reads the file again.
    if (def) engine_.TemplateCache()[name] = def;
    return def;
}

std::shared_ptr<const ObjectDef> SceneLoader::ParseTemplate(const std::string& text,
                                                            const std::string& file,
                                                            std::string& error) {
    Json j;
    if (!ParseJson(text, file, j, error)) return nullptr;
    Context ctx;
    ctx.loader = this;
    ctx.file = file;
    ctx.isTemplate = true;
    auto def = std::make_shared<ObjectDef>();
    if (ParseObject(j, ctx, "", *def, true)) {
        ctx.root = def.get();
        // With a root given, CheckTree does not look at the list, so an empty one will do.
        CheckTree(def.get(), {}, ctx);
    }
    if (!ctx.error.empty()) {
        error = ctx.error;
        return nullptr;
    }
    return def;
}

// Fills `out` from one entry. The order matters: the template copy comes first, then the entry's
// own values over it, then components, children and last "set". A template's root has the empty
// path, so paths inside it do not hold its name.
bool SceneLoader::ParseObject(const Json& j, Context& ctx, const std::string& parentPath,
                              ObjectDef& out, bool templateRoot) {
    if (!j.is_object()) return ctx.Fail(parentPath, "an object entry must be a JSON object");
    // `j` is const here, and `[]` on a missing key of a const object is undefined, so reads of a
    // key come after a contains test.
    const bool hasName = j.contains("name");
    std::string name = hasName && j["name"].is_string() ? j["name"].get<std::string>() : "";
    std::string path = templateRoot ? "" : JoinPath(parentPath, name.empty() ? "?" : name);
    static const char* keys[] = {"name",       "tag",      "active",   "position", "scale",
                                 "components", "children", "template", "set"};
    for (auto& [k, v] : j.items()) {
        bool known = false;
        for (const char* key : keys) known = known || k == key;
        if (!known) return ctx.Fail(path, "unknown key \"" + k + "\"");
    }
    if (j.contains("template")) {
        if (!j["template"].is_string()) return ctx.Fail(path, "\"template\" must be a name");
        std::string err;
        // The inner error already names the template's file; Fail puts this file and object path
        // in front, so a deep failure reads as a chain from the outer file inwards.
        auto tmpl = LoadTemplate(j["template"].get<std::string>(), err);
        if (!tmpl) return ctx.Fail(path, err);
        // A deep copy, because the cached template is shared and the changes below must not reach
        // it. Keys the entry leaves out keep the template's values.
        out = *tmpl;
    } else if (j.contains("set")) {
        return ctx.Fail(path, "\"set\" is only for template copies");
    }
    if (hasName) {
        if (name.empty()) return ctx.Fail(path, "\"name\" must be a text");
        // These characters belong to path syntax: '/' parts the segments and the brackets are kept
        // for picking among namesakes.
        if (name.find_first_of("/[]") != std::string::npos) {
            return ctx.Fail(path, "a name may not hold '/', '[' or ']'");
        }
        out.name = name;
    } else if (out.name.empty()) {
        return ctx.Fail(path, "an object needs a \"name\"");
    }
    // Worked out again because the name may have come from the template: an unnamed copy of a
    // "Button" under "Canvas" goes from "Canvas/?" to "Canvas/Button". The rebase and later
    // messages need the real path.
    if (!templateRoot) path = JoinPath(parentPath, out.name);
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) return ctx.Fail(path, "tag: expected a text");
        out.tag = j["tag"].get<std::string>();
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) return ctx.Fail(path, "active: expected true or false");
        out.active = j["active"].get<bool>();
    }
    if (j.contains("position")) {
        std::string e = CheckPoint(j["position"], 2, 3);
        if (!e.empty()) return ctx.Fail(path, "position: " + e);
        out.position = ReadPoint(j["position"]);
    }
    if (j.contains("scale")) {
        const Json& s = j["scale"];
        if (s.is_number()) {
            // The same range as a listed scale: 1e39 would turn into an infinite size.
            std::string e = CheckNumber(s, false);
            if (!e.empty()) return ctx.Fail(path, "scale: " + e);
            const float v = s.get<float>();
            out.scale = {v, v, v};
        } else {
            std::string e = CheckPoint(s, 2, 3);
            if (!e.empty()) return ctx.Fail(path, "scale: " + e);
            out.scale = ReadPoint(s);
            // Two numbers scale the plane and leave depth alone, so [2, 3] gives 2, 3, 1, whereas
            // the single number 2 gives 2, 2, 2.
            if (s.size() == 2) out.scale.z = 1;
        }
    }
    // A template's values name objects from the template's root, which now sits here.
    if (j.contains("template")) Rebase(out, path);
    // Has to follow the rebase: values added here already count from this file's root, and moving
    // them as well would put the copy's path in front twice.
    if (j.contains("components") && !ParseComponents(j["components"], ctx, path, out)) {
        return false;
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) return ctx.Fail(path, "children: expected a list");
        for (const auto& c : j["children"]) {
            ObjectDef child;
            if (!ParseObject(c, ctx, path, child, false)) return false;
            // Added after any children the template brought, which are kept; a child of the same
            // name does not replace one of them.
            out.children.push_back(std::move(child));
        }
    }
    // Runs last so that it can reach the template's objects as well as the components and children
    // added just above.
    if (j.contains("set") && !ApplySet(j["set"], ctx, path, out)) return false;
    return true;
}

bool SceneLoader::ParseComponents(const Json& j, Context& ctx, const std::string& path,
                                  ObjectDef& out) {
    // Either {"Type": {fields}} or [{"type": "Type", ...fields}], the list allowing two of a kind.
    std::vector<std::pair<std::string, const Json*>> entries;
    std::vector<Json> listed;
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) entries.push_back({k, &v});
    } else if (j.is_array()) {
        // `entries` keeps pointers into `listed`. Without room for all elements up front, a
        // push_back could move them and leave the earlier pointers dangling.
        listed.reserve(j.size());
        for (const auto& e : j) {
            if (!e.is_object() || !e.contains("type") || !e["type"].is_string()) {
                return ctx.Fail(path, "a listed component needs a \"type\"");
            }
            Json fields = e;
            // Taken out of the copy because the loop below would otherwise look "type" up as a
            // field and refuse it.
            fields.erase("type");
            listed.push_back(std::move(fields));
            entries.push_back({e["type"].get<std::string>(), &listed.back()});
        }
    } else {
        return ctx.Fail(path, "components: expected an object or a list");
    }
    // The object form changes a component the template already brought, and if there are two of
    // that type, the last one. The list form adds a new component for each element.
    const bool merge = j.is_object();
    // Values written here name objects from the root of this file's scene or template.
    const std::string base;
    for (auto& [typeName, fields] : entries) {
        const ComponentType* type = engine_.Registry().Find(typeName);
        if (!type) return ctx.Fail(path, "unknown component \"" + typeName + "\"");
        if (!fields->is_object())
            return ctx.Fail(path, typeName + ": expected an object of fields");
        ComponentDef* cd = nullptr;
        if (merge) {
            for (auto& existing : out.components) {
                if (existing.type == type) cd = &existing;
            }
        }
        if (!cd) {
            out.components.push_back({type, true, {}});
            cd = &out.components.back();
        }
        for (auto& [fname, value] : fields->items()) {
            // Handled before the field lookup, since it belongs to the ComponentDef and not to the
            // type's fields.
            if (fname == "enabled") {
                if (!value.is_boolean()) {
                    return ctx.Fail(path, typeName + ".enabled: expected true or false");
                }
                cd->enabled = value.get<bool>();
                continue;
            }
            const FieldInfo* f = type->Field(fname);
            if (!f) return ctx.Fail(path, typeName + "." + fname + ": unknown field");
            bool replaced = false;
            for (auto& fv : cd->fields) {
                if (fv.field == f) {
                    // Replaces value and base together: the old base pointed into the template,
                    // while the new value counts from this file's root.
                    fv = {f, value, base};
                    replaced = true;
                }
            }
            if (!replaced) cd->fields.push_back({f, value, base});
        }
    }
    return true;
}

// Changes single fields deep inside a copy. The object and component must exist already, as
// nothing is created here except the field's value.
bool SceneLoader::ApplySet(const Json& j, Context& ctx, const std::string& path, ObjectDef& out) {
    if (!j.is_object())
        return ctx.Fail(path, "set: expected an object of \"Path/Component.field\"");
    for (auto& [key, value] : j.items()) {
        // Both searches run from the end. For "Panel/Label/Text.size" the slash is at 11 and the
        // dot at 16, giving object "Panel/Label", component "Text" (4 characters from 12) and
        // field "size". A dot before the last slash belongs to an object name, so "Panel.x/Text"
        // is refused. Without a slash the object is the copy's root.
        const size_t dot = key.rfind('.');
        const size_t slash = key.rfind('/');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
            return ctx.Fail(path, "set: \"" + key + "\" is not \"Path/Component.field\"");
        }
        const std::string objPath = slash == std::string::npos ? "" : key.substr(0, slash);
        const std::string typeName = key.substr(slash == std::string::npos ? 0 : slash + 1,
                                                dot - (slash == std::string::npos ? 0 : slash + 1));
        const std::string fieldName = key.substr(dot + 1);
        ObjectDef* node = FindDefMutable(out, objPath);
        if (!node) return ctx.Fail(path, "set: no object \"" + objPath + "\" in the copy");
        ComponentDef* cd = nullptr;
        for (auto& c : node->components) {
            if (c.type->name == typeName) cd = &c;
        }
        const std::string where = JoinPath(path, objPath);
        if (!cd) return ctx.Fail(where, "set: no component \"" + typeName + "\"");
        if (fieldName == "enabled") {
            if (!value.is_boolean())
                return ctx.Fail(where, typeName + ".enabled: expected true or false");
            cd->enabled = value.get<bool>();
            continue;
        }
        const FieldInfo* f = cd->type->Field(fieldName);
        if (!f) return ctx.Fail(where, typeName + "." + fieldName + ": unknown field");
        std::erase_if(cd->fields, [&](const FieldValue& fv) { return fv.field == f; });
        // The key's path starts at the copy, but an object named in the value counts from the root
        // of this file, hence the empty base.
        cd->fields.push_back({f, value, std::string()});
    }
    return true;
}

// Checks values in the finished tree, those copied from templates included, and stops at the first
// bad one. `roots` is read only when `root` is null.
bool SceneLoader::CheckTree(const ObjectDef* root, const std::vector<ObjectDef>& roots,
                            Context& ctx) {
    // A std::function, because the lambda has to call itself by name for the children.
    std::function<bool(const ObjectDef&, const std::string&)> visit =
        [&](const ObjectDef& d, const std::string& path) -> bool {
        for (const auto& c : d.components) {
            for (const auto& fv : c.fields) {
                // Must be set before the check runs: CheckObject and ComponentsAt put it in front
                // of the path they are asked about, and neighbouring fields may differ in base
                // when only some came from a template.
                ctx.base = fv.base;
                std::string e = fv.field->check(fv.value, ctx);
                if (!e.empty()) {
                    return ctx.Fail(path, c.type->name + "." + fv.field->name + ": " + e);
                }
            }
        }
        for (const auto& child : d.children) {
            if (!visit(child, JoinPath(path, child.name))) return false;
        }
        return true;
    };
    if (root) return visit(*root, "");
    for (const auto& o : roots) {
        if (!visit(o, o.name)) return false;
    }
    return true;
}

}  // namespace pd

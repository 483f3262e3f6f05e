/*
 * Turns a checked definition into live objects in three passes. Make walks the tree, recording
 * each object under its path and each component beside its definition. ApplyFields then writes the
 * field values, resolving object paths through that record, and RunCreated calls the creation
 * hooks last. The record holds raw pointers to components and definitions, so the definition must
 * stay in place until Build returns.
 */
#include "platform/core/SceneBuilder.h"

#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/ComponentType.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/ScenePath.h"
#include "platform/core/SceneRefs.h"

namespace pd {

namespace {

struct Maker : RefResolver {
    Scene& scene;
    SceneLoader& loader;
    std::unordered_map<std::string, SceneObject*> byPath;
    std::vector<std::tuple<Component*, const ComponentDef*>> made;
    std::string base;

    Maker(Scene& s, SceneLoader& l) : scene(s), loader(l) {}

    // The first sibling of a name keeps the bare name and later ones get an index, so two children
    // "Coin" become "Coin" and "Coin[1]".
    static std::string Key(const std::string& parentKey, const std::string& name, size_t index) {
        std::string seg = index == 0 ? name : name + "[" + std::to_string(index) + "]";
        return JoinPath(parentKey, seg);
    }
    // Rewrites a path in the form Key gives, so that lookups match the keys of byPath; text that
    // does not split is returned as it is.
    static std::string Canonical(const std::string& path) {
        auto segs = SplitPath(path);
        if (!segs) return path;
        std::string out;
        for (auto& s : *segs) out = Key(out, s.name, s.index);
        return out;
    }

    SceneObject* Make(const ObjectDef& d, SceneObject* parent, const std::string& key) {
        SceneObject* o = scene.CreateObject(d.name, parent);
        o->SetTag(d.tag);
        o->SetActive(d.active);
        o->SetLocalPosition(d.position);
        o->SetLocalScale(d.scale);
        byPath[key] = o;
        for (const auto& cd : d.components) {
            auto c = cd.type->make();
            Component* raw = c.get();
            o->AddComponent(std::move(c), cd.type, false);
            raw->SetEnabledQuiet(cd.enabled);
            made.emplace_back(raw, &cd);
        }
        std::unordered_map<std::string, size_t> seen;
        for (const auto& child : d.children) {
            Make(child, o, Key(key, child.name, seen[child.name]++));
        }
        return o;
    }

    void ApplyFields() {
        for (auto& [c, cd] : made) {
            for (const auto& fv : cd->fields) {
                // Object() reads base while apply runs, so it must be set before each value.
                base = fv.base;
                fv.field->apply(*c, fv.value, *this);
            }
        }
    }
    void RunCreated() {
        for (auto& [c, cd] : made) {
            // An earlier hook may have destroyed this object, in which case its own hook is
            // skipped.
            if (!c->Object().IsDestroyed() && scene.Get(c->Object().Id())) c->OnCreated();
        }
    }

    ObjectRef Object(const std::string& path) override {
        auto it = byPath.find(Canonical(JoinPath(base, path)));
        return it == byPath.end() ? ObjectRef() : ObjectRef::To(it->second);
    }
    std::shared_ptr<const ObjectDef> Template(const std::string& name) override {
        std::string err;
        return loader.LoadTemplate(name, err);
    }
};

}  // namespace

void SceneBuilder::Build(Scene& scene, const SceneDef& def) {
    Maker m(scene, loader_);
    std::unordered_map<std::string, size_t> seen;
    for (const auto& o : def.objects) m.Make(o, nullptr, Maker::Key("", o.name, seen[o.name]++));
    m.ApplyFields();
    m.RunCreated();
}

SceneObject* SceneBuilder::Build(Scene& scene, const ObjectDef& def, Vec3 position,
                                 SceneObject* parent) {
    Maker m(scene, loader_);
    SceneObject* root = m.Make(def, parent, "");
    // Make wrote the definition's position as a local one; this replaces it with the world
    // position, and comes before any field or hook can read it.
    root->SetPosition(position);
    m.ApplyFields();
    m.RunCreated();
    return root;
}

}  // namespace pd

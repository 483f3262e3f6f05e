#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/ObjectId.h"
#include "platform/core/ObjectRef.h"
#include "platform/core/SceneObject.h"

namespace pd {

class Engine;
struct SceneDef;
struct ObjectDef;

// Every live object, the persistent ones included; the frame's component hooks; end-of-frame
// destruction and scene loads.
class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& GetEngine() const { return *engine_; }
    const std::string& Name() const { return name_; }
    // The scene stands still while one of our popups waits for a press over it.
    bool HoldsUnderPopups() const { return holdsUnderPopups_; }

    // A bare object; its components' created hooks run as they are added through
    // AddComponent unless the caller is the scene loader.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Only objects active in the hierarchy are found. O(1) through the name index.
    SceneObject* Find(std::string_view name) const;
    // Every reference asks this, every frame: inline.
    SceneObject* Get(ObjectId id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object.get() : nullptr;
    }
    std::vector<SceneObject*> Roots() const;
    size_t ObjectCount() const { return live_; }

    // Takes effect at the end of the frame, children included. Destroying twice is harmless.
    void Destroy(SceneObject* object);
    void Destroy(ObjectId id) { Destroy(Get(id)); }
    // For singleton copies that must vanish before doing anything.
    void DestroyImmediate(SceneObject* object);
    void DontDestroyOnLoad(SceneObject* object);

    // A copy of a template at a world position; its components are created at once and start
    // before their first frame.
    SceneObject* Instantiate(const ObjectDef& tmpl, Vec3 position, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const ObjectRef& ref, Vec3 position, SceneObject* parent = nullptr);

    // Validates the scene file now and loads it at the end of the frame. An unknown or invalid
    // scene is logged as an error and the current scene stays.
    bool LoadScene(const std::string& name);
    bool LoadSceneFromJson(const std::string& json, const std::string& fileLabel);
    bool LoadPending() const { return pendingLoad_ != nullptr; }
    // Reads a scene that will be loaded soon, so that its LoadScene takes the checked file at
    // once and the renderer can decode its pictures while the frames go on. Logs nothing: a
    // bad file is reported by the load itself. Only the last one prepared is kept.
    bool Prepare(const std::string& name);
    // The scene prepared last and not loaded since (null when there is none); its number
    // changes with each one, so a reader can tell a new one from the one it saw.
    const SceneDef* Prepared() const { return prepared_.get(); }
    uint64_t PreparedCount() const { return preparedCount_; }
    // Loaded at the end of this frame, so none of its components has started yet.
    bool JustLoaded() const { return justLoaded_; }
    // How long the last load took: the old scene's objects going, and the new one's being made
    // (their created hooks included). Seconds.
    struct LoadTimes {
        double teardown = 0;
        double build = 0;
    };
    const LoadTimes& LastLoadTimes() const { return loadTimes_; }

    // Something was switched on: components waiting to start may be able to now.
    void ActivityChanged() { startsDue_ = true; }
    // An object was named, made, unlinked or changed its activity: what Find answers may differ.
    void LookupsChanged() {
        ++lookupEpoch_;
        ++stateEpoch_;
    }
    // Equal counts: Find gives the same answers as before.
    uint64_t LookupEpoch() const { return lookupEpoch_; }
    // Counts changes by game code that physics must look at: transforms, activity, components
    // switched, added or removed. Equal counts mean nothing of that kind happened in between.
    uint64_t StateEpoch() const { return stateEpoch_; }
    void StateChanged() { ++stateEpoch_; }
    // Counts components added and removed anywhere: what a lookup of an object's parts found
    // holds while this stays the same.
    uint64_t ComponentsEpoch() const { return componentsEpoch_; }

    // Frame phases, called by the engine.
    void RunStarts();
    void RunFixedUpdates();
    // Held, only the persistent objects' hooks run: the services go on, the scene stands still.
    void RunUpdates(bool held = false);
    void EndOfFrame();

    // Every live component of type T (active or not).
    template <class T>
    void ForEach(const std::function<void(T&)>& fn) const {
        for (size_t i = 0, n = all_.size(); i < n; ++i) {
            if (all_[i]->destroyed_) continue;
            if (auto* t = As<T>(all_[i])) fn(*t);
        }
    }
    const std::vector<Component*>& AllComponents() const { return all_; }
    // The live components of one type, in scene order. The search over every component is
    // kept until a component is added or removed, so a question asked every frame stays cheap.
    template <class T>
    std::vector<T*> AllOf() const {
        const std::vector<Component*>& items = ComponentsOf<T>();
        std::vector<T*> out;
        out.reserve(items.size());
        for (Component* c : items) out.push_back(static_cast<T*>(c));
        return out;
    }
    // The same list without a copy: each element is a T. It holds until a component is added
    // or removed, so a caller that might do either must take AllOf instead.
    template <class T>
    const std::vector<Component*>& ComponentsOf() const {
        TypedList& list = byType_[std::type_index(typeid(T))];
        if (list.epoch != componentsEpoch_) {
            list.items.clear();
            for (Component* c : all_) {
                if (!c->destroyed_ && As<T>(c)) list.items.push_back(c);
            }
            list.epoch = componentsEpoch_;
        }
        return list.items;
    }

    // For the scene loader and objects.
    void OnComponentAdded(Component* c, bool runCreated);
    void IndexRename(SceneObject* object, const std::string& oldName);
    void Apply(const SceneDef& def);

private:
    // What a cast answers, from the answer kept for the component's registered type.
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_base_of_v<Component, T>) {
            if (c->kinship_) return c->kinship_->Is<T>(*c) ? static_cast<T*>(c) : nullptr;
        }
        return dynamic_cast<T*>(c);
    }
    void Unlink(SceneObject* object);
    void MarkTree(SceneObject* object, std::vector<SceneObject*>& out);
    void FinishDestroy(SceneObject* object);
    void DestroyNow(SceneObject* object);
    void Sweep();

    struct Slot {
        std::unique_ptr<SceneObject> object;
        uint32_t generation = 0;
    };
    // FNV-1a: names are short and looked up every frame, where the library's hash is a call.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const {
            uint64_t h = 14695981039346656037ull;
            for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
            return static_cast<size_t>(h);
        }
    };
    Engine* engine_;
    std::string name_;
    bool holdsUnderPopups_ = false;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    size_t live_ = 0;
    std::unordered_map<std::string, std::vector<SceneObject*>, NameHash, std::equal_to<>> byName_;
    // The last few answers of Find, asked for the same few names every frame and step; good
    // until the next LookupsChanged.
    struct FoundName {
        std::string name;
        SceneObject* object = nullptr;
        bool valid = false;
    };
    mutable FoundName found_[4];
    mutable uint32_t foundNext_ = 0;
    mutable uint64_t foundEpoch_ = 0;
    uint64_t lookupEpoch_ = 1;
    uint64_t stateEpoch_ = 1;
    uint64_t componentsEpoch_ = 1;
    struct TypedList {
        uint64_t epoch = 0;
        std::vector<Component*> items;
    };
    mutable std::unordered_map<std::type_index, TypedList> byType_;
    std::vector<Component*> all_;
    std::vector<Component*> updaters_;       // those whose type has an Update
    std::vector<Component*> fixedUpdaters_;  // those whose type has a FixedUpdate
    std::vector<Component*> pendingStart_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;  // gone at once, freed at frame end
    std::vector<std::unique_ptr<Component>> removedComponents_;
    std::shared_ptr<SceneDef> pendingLoad_;
    std::shared_ptr<SceneDef> prepared_;
    uint64_t preparedCount_ = 0;
    bool componentsDirty_ = false;
    bool partsRemoved_ = false;  // a live object's component was removed since the last sweep
    // Components still waiting to start (switched off) are looked at again only after a new
    // component or a change of activity, not every frame.
    bool startsDue_ = false;
    bool justLoaded_ = false;
    LoadTimes loadTimes_;
};

inline Engine& Component::GetEngine() const {
    return object_->GetScene().GetEngine();
}

}  // namespace pd

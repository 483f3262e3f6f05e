/*
 * Owns the scene's objects, drives their components through start, update and destruction, and
 * swaps one scene for another. Objects live in numbered slots whose generation tells a stale
 * handle from a current one. Destroy and the load calls only record a request; EndOfFrame carries
 * it out. Destroyed objects pass from their slot to graveyard_ and are freed later, so raw
 * pointers in the component lists can still be read until Sweep drops them. Sweep must therefore
 * come before the graveyard is cleared.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "platform/core/Engine.h"
#include "platform/core/SceneBuilder.h"
#include "platform/core/SceneLoader.h"

namespace pd {

Scene::Scene(Engine& engine) : engine_(&engine) {}

Scene::~Scene() {
    // Hooks must not run against a half-torn engine: components go without ceremony.
    for (auto& s : slots_) {
        if (s.object) {
            for (auto& c : s.object->components_) {
                // The scheduler is told while the component still exists, so it keeps no pointer
                // to freed memory. The engine's scheduler must still be alive at this point.
                engine_->GetScheduler().Forget(c.get());
            }
        }
    }
    for (auto& g : graveyard_) {
        for (auto& c : g->components_) engine_->GetScheduler().Forget(c.get());
    }
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    uint32_t index;
    // The slot freed last is reused first. Its generation was raised in Unlink, so the new
    // object's id differs from that of the former owner.
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = std::make_unique<SceneObject>(*this, ObjectId{index, slot.generation}, name);
    SceneObject* obj = slot.object.get();
    byName_[name].push_back(obj);
    ++live_;
    LookupsChanged();
    if (parent) {
        obj->parent_ = parent;
        parent->children_.push_back(obj);
        obj->RefreshActivity();
    }
    return obj;
}

SceneObject* Scene::Find(std::string_view name) const {
    // A changed epoch empties the small cache of answers, so whatever affects names or activity
    // has to call LookupsChanged or a stale pointer could be returned.
    if (foundEpoch_ != lookupEpoch_) {
        for (FoundName& f : found_) f.valid = false;
        foundEpoch_ = lookupEpoch_;
    }
    for (const FoundName& f : found_) {
        if (f.valid && f.name == name) return f.object;
    }
    SceneObject* object = nullptr;
    if (auto it = byName_.find(name); it != byName_.end()) {
        for (SceneObject* o : it->second) {
            if (o->ActiveInHierarchy()) {
                object = o;
                break;
            }
        }
    }
    // Slots are overwritten in rotation. A miss is stored as well, as a null object, so repeated
    // searches for an absent name skip the index too.
    FoundName& slot = found_[foundNext_++ % std::size(found_)];
    slot.name.assign(name);
    slot.object = object;
    slot.valid = true;
    return object;
}

std::vector<SceneObject*> Scene::Roots() const {
    std::vector<SceneObject*> roots;
    for (const auto& s : slots_) {
        if (s.object && !s.object->parent_) roots.push_back(s.object.get());
    }
    // Slot order is reuse order; creation order is what a reader expects.
    std::stable_sort(roots.begin(), roots.end(),
                     [](SceneObject* a, SceneObject* b) { return a->Id().index < b->Id().index; });
    return roots;
}

// The object must already carry its new name: oldName finds the entry to remove, name_ the one to
// add. A renamed object goes behind others of that name, so Find prefers those when they are
// active.
void Scene::IndexRename(SceneObject* object, const std::string& oldName) {
    LookupsChanged();
    auto it = byName_.find(oldName);
    if (it != byName_.end()) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), object), v.end());
        if (v.empty()) byName_.erase(it);
    }
    byName_[object->name_].push_back(object);
}

void Scene::OnComponentAdded(Component* c, bool runCreated) {
    StateChanged();
    ++componentsEpoch_;
    // A null component reports a removal rather than an addition: it only flags the lists and the
    // objects' own parts for the next Sweep.
    if (!c) {
        componentsDirty_ = true;
        partsRemoved_ = true;
        return;
    }
    all_.push_back(c);
    // A component without type information is put in both update lists, since nothing says it can
    // be left out.
    if (!c->type_ || c->type_->hasUpdate) updaters_.push_back(c);
    if (!c->type_ || c->type_->hasFixedUpdate) fixedUpdaters_.push_back(c);
    pendingStart_.push_back(c);
    startsDue_ = true;
    // The hook comes last, when the component is already in its lists, so components added from
    // inside it queue up behind this one.
    if (runCreated) c->OnCreated();
}

void Scene::MarkTree(SceneObject* object, std::vector<SceneObject*>& out) {
    // No hook runs while marking. A child destroyed before its parent is marked and queued a
    // second time here; FinishDestroy and EndOfFrame both allow for that.
    object->destroyPending_ = true;
    object->inHierarchy_ = false;
    LookupsChanged();
    out.push_back(object);
    for (SceneObject* child : object->children_) MarkTree(child, out);
}

void Scene::Destroy(SceneObject* object) {
    if (!object || object->destroyPending_) return;
    MarkTree(object, destroyQueue_);
}

void Scene::Unlink(SceneObject* object) {
    LookupsChanged();
    auto it = byName_.find(object->name_);
    if (it != byName_.end()) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), object), v.end());
        if (v.empty()) byName_.erase(it);
    }
    // A parent that is being destroyed as well keeps its child list unchanged, as that list goes
    // away with it.
    if (object->parent_ && !object->parent_->destroyPending_) {
        auto& siblings = object->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
    }
    Slot& slot = slots_[object->id_.index];
    graveyard_.push_back(std::move(slot.object));
    // Raised before the slot is offered for reuse: a handle to slot 3, generation 5, stops
    // matching once the slot says 6, even after a new object moves in.
    ++slot.generation;
    freeSlots_.push_back(object->id_.index);
    --live_;
}

void Scene::FinishDestroy(SceneObject* object) {
    for (auto& c : object->components_) {
        // The flag is set before the hook, so an object queued twice gets OnDestroyed once. Forget
        // follows the hook so that work the hook itself scheduled is dropped too.
        if (!c->destroyed_) {
            c->destroyed_ = true;
            c->OnDestroyed();
        }
        engine_->GetScheduler().Forget(c.get());
    }
    ++componentsEpoch_;
    componentsDirty_ = true;
}

void Scene::DestroyNow(SceneObject* object) {
    std::vector<SceneObject*> tree;
    MarkTree(object, tree);
    // Hooks run for the whole tree before anything is unlinked, so a hook can still reach the
    // other objects of its tree.
    for (SceneObject* o : tree) FinishDestroy(o);
    // Children before parents, so each unlinks from a parent that still exists.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) Unlink(*it);
}

void Scene::DestroyImmediate(SceneObject* object) {
    // An object already unlinked this frame is still in the graveyard, so its id can be read and
    // no longer resolves. A pointer kept beyond that must not be passed.
    if (!object || !Get(object->id_)) return;
    if (object->parent_) {
        auto& siblings = object->parent_->children_;
        // Detached here because Unlink leaves the parent's list alone when the parent is itself
        // marked for destruction.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
        object->parent_ = nullptr;
    }
    DestroyNow(object);
}

void Scene::DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    // Only a whole tree survives: the root is what is marked.
    SceneObject* root = object;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}

SceneObject* Scene::Instantiate(const ObjectDef& tmpl, Vec3 position, SceneObject* parent) {
    return SceneBuilder(*engine_).Build(*this, tmpl, position, parent);
}

SceneObject* Scene::Instantiate(const ObjectRef& ref, Vec3 position, SceneObject* parent) {
    if (!ref.IsTemplate()) {
        engine_->GetLog().Error("cannot copy an object that is not a template");
        return nullptr;
    }
    return Instantiate(*ref.Template(), position, parent);
}

bool Scene::Prepare(const std::string& name) {
    if (prepared_ && prepared_->name == name) return true;
    std::string error;
    // Only one scene is kept ready: another name replaces it, and a failed read leaves none. The
    // error text is dropped here; LoadScene reads again and logs it.
    prepared_ = SceneLoader(*engine_).LoadSceneFile(name, error);
    if (!prepared_) return false;
    ++preparedCount_;
    return true;
}

bool Scene::LoadScene(const std::string& name) {
    std::shared_ptr<SceneDef> def;
    std::string error;
    // A prepared file is taken as it was read: scene files do not change while the game runs.
    if (prepared_ && prepared_->name == name) {
        // The prepared scene is used up by this load, so loading the same name again reads the
        // file unless Prepare is called first.
        def = std::move(prepared_);
    } else {
        def = SceneLoader(*engine_).LoadSceneFile(name, error);
    }
    if (!def) {
        engine_->GetLog().Error(error);
        return false;
    }
    // The current scene stays until EndOfFrame. A later successful load in the same frame replaces
    // this request, while a failed one leaves it standing.
    pendingLoad_ = std::move(def);
    return true;
}

bool Scene::LoadSceneFromJson(const std::string& json, const std::string& fileLabel) {
    SceneLoader loader(*engine_);
    std::string error;
    auto def = loader.ParseScene(json, fileLabel, error);
    if (!def) {
        engine_->GetLog().Error(error);
        return false;
    }
    pendingLoad_ = std::move(def);
    return true;
}

void Scene::RunStarts() {
    justLoaded_ = false;
    if (!startsDue_) return;
    startsDue_ = false;  // what a Start switches on is looked at in the next pass
    // Starts may create objects; those join the list and start in the same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c || c->destroyed_) {
            pendingStart_[i] = nullptr;
            continue;
        }
        if (!c->IsActiveAndEnabled()) continue;
        pendingStart_[i] = nullptr;
        c->started_ = true;
        c->Start();
    }
    pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), nullptr),
                        pendingStart_.end());
}

void Scene::RunFixedUpdates() {
    // The count is fixed on entry, so components added during the pass wait for a later one.
    // Removal is left to Sweep, which keeps the indexes valid.
    for (size_t i = 0, n = fixedUpdaters_.size(); i < n; ++i) {
        Component* c = fixedUpdaters_[i];
        if (c->started_ && c->IsActiveAndEnabled()) c->FixedUpdate();
    }
}

void Scene::RunUpdates(bool held) {
    for (size_t i = 0, n = updaters_.size(); i < n; ++i) {
        Component* c = updaters_[i];
        if (!c->started_ || !c->IsActiveAndEnabled()) continue;
        // Under a hold only components in a persistent tree are updated. RunFixedUpdates has no
        // such filter.
        if (held && !c->Object().InPersistentTree()) continue;
        c->Update();
    }
}

void Scene::Sweep() {
    if (!componentsDirty_) return;
    // This reads destroyed_ through the pointer, so the components must not have been freed yet.
    auto gone = [](Component* c) { return c == nullptr || c->destroyed_; };
    for (auto* list : {&all_, &updaters_, &fixedUpdaters_}) {
        list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
    }
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), gone),
                        pendingStart_.end());
    // Removed components of live objects leave their object now. Destroyed objects have left
    // the slots already: without a removal there is nothing to look for.
    if (!partsRemoved_) {
        componentsDirty_ = false;
        return;
    }
    partsRemoved_ = false;
    for (auto& s : slots_) {
        if (!s.object) continue;
        auto& cs = s.object->components_;
        for (auto& c : cs) {
            if (c->destroyed_) {
                engine_->GetScheduler().Forget(c.get());
                // Moving the component out leaves a null for the erase below to remove, while the
                // component itself lives until EndOfFrame clears removedComponents_.
                removedComponents_.push_back(std::move(c));
            }
        }
        cs.erase(std::remove(cs.begin(), cs.end(), nullptr), cs.end());
    }
    componentsDirty_ = false;
}

void Scene::EndOfFrame() {
    // Destroy hooks may destroy more; keep going until the queue is empty.
    while (!destroyQueue_.empty()) {
        std::vector<SceneObject*> batch;
        // Swapped out first, so a hook that calls Destroy adds to the new queue and not to the
        // vector being walked.
        batch.swap(destroyQueue_);
        for (SceneObject* o : batch) FinishDestroy(o);
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
            // An object queued twice is unlinked at its first turn; at the second its id no longer
            // resolves and it is skipped.
            if (Get((*it)->id_) == *it) Unlink(*it);
        }
    }
    if (pendingLoad_) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        // Taken out before any hook runs, so a load requested during the swap is kept for the next
        // EndOfFrame.
        auto def = std::move(pendingLoad_);
        for (SceneObject* root : Roots()) {
            if (!root->persistent_) DestroyNow(root);
        }
        Sweep();
        graveyard_.clear();
        const auto t1 = Clock::now();
        engine_->SeedSceneStream();
        Apply(*def);
        justLoaded_ = true;
        // In seconds: first the teardown including the freeing of old objects, then the build.
        loadTimes_ = {std::chrono::duration<double>(t1 - t0).count(),
                      std::chrono::duration<double>(Clock::now() - t1).count()};
    }
    Sweep();
    graveyard_.clear();
    removedComponents_.clear();
}

void Scene::Apply(const SceneDef& def) {
    // Set before the build, so code that runs during it already sees the new scene's name and
    // popup rule.
    name_ = def.name;
    holdsUnderPopups_ = def.holdsUnderPopups;
    SceneBuilder(*engine_).Build(*this, def);
}

}  // namespace pd

/*
 * Creates, finds and removes overlay objects from templates, and writes text into their
 * descendants. Callers keep the ObjectId of what Spawn returns and pass it to Get or Remove each
 * time, so they hold no pointer to an object that may be gone.
 */
#include "platform/ads/OverlaySpawner.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Ui.h"

namespace pd {

SceneObject* OverlaySpawner::Spawn(const std::string& templateName) {
    std::string error;
    SceneLoader loader(engine_);
    auto def = loader.LoadTemplate(templateName, error);
    if (!def) {
        const std::string key = templateName + ";";
        if (failed_.find(key) == std::string::npos) {
            failed_ += key;
            engine_.GetLog().Warning("sandbox: no overlay " + templateName + ": " + error);
        }
        return nullptr;
    }
    SceneObject* o = engine_.GetScene().Instantiate(*def, Vec3{});
    if (o) engine_.GetScene().DontDestroyOnLoad(o);
    return o;
}

SceneObject* OverlaySpawner::Get(ObjectId id) const {
    if (id.IsNull()) return nullptr;
    SceneObject* o = engine_.GetScene().Get(id);
    // An object already marked destroyed counts as gone, so Remove does not destroy it twice.
    return o && !o->IsDestroyed() ? o : nullptr;
}

void OverlaySpawner::Remove(ObjectId id) {
    if (SceneObject* o = Get(id)) engine_.GetScene().Destroy(o);
}

// Depth first, root excluded: a match inside the first child wins over a second child of that
// name.
SceneObject* OverlaySpawner::FindDescendant(SceneObject* root, std::string_view name) {
    if (!root) return nullptr;
    for (SceneObject* c : root->Children()) {
        if (c->Name() == name) return c;
        if (SceneObject* found = FindDescendant(c, name)) return found;
    }
    return nullptr;
}

void OverlaySpawner::SetText(SceneObject* root, std::string_view child, const std::string& text) {
    if (SceneObject* o = FindDescendant(root, child)) {
        if (auto* t = o->GetComponent<Text>()) t->SetText(text);
    }
}

}  // namespace pd

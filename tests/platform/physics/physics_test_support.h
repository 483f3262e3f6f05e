#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/EngineFixture.h"

namespace pd::test {

// Notes every contact its object takes part in; tests hang actions on it.
class ContactProbe : public Component {
public:
    std::vector<std::string> triggers;    // the other collider's object, per trigger enter
    std::vector<std::string> collisions;  // the other object, per collision enter
    Collision lastCollision;
    std::function<void(ContactProbe&, Collider&)> onTrigger;
    std::function<void(ContactProbe&, const Collision&)> onCollision;
    std::function<void(ContactProbe&)> onFixedUpdate;

    void OnTriggerEnter(Collider& other) override {
        triggers.push_back(other.Object().Name());
        if (onTrigger) onTrigger(*this, other);
    }
    void OnCollisionEnter(const Collision& collision) override {
        collisions.push_back(collision.other->Name());
        lastCollision = collision;
        if (onCollision) onCollision(*this, collision);
    }
    void FixedUpdate() override {
        if (onFixedUpdate) onFixedUpdate(*this);
    }
    static void Describe(ComponentSchema<ContactProbe>&) {}
};

class PhysicsTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GetEngine().Registry().Register<ContactProbe>("Probe");
    }

    // A scene of the given objects, written as JSON object entries.
    void LoadObjects(const std::string& objects) {
        LoadSceneJson(R"({"scene": "Physics", "objects": [)" + objects + "]}");
    }
    PhysicsWorld& Physics() { return GetEngine().Physics(); }
    float Dt() { return GetEngine().Time().fixedDeltaTime; }
    // Physics steps alone, without the rest of the frame.
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) Physics().Step(Dt());
    }
    // Steps until the probe has seen a contact; false if none came.
    bool StepUntilContact(ContactProbe& probe, int maxSteps = 200) {
        for (int i = 0; i < maxSteps; ++i) {
            Step();
            if (!probe.triggers.empty() || !probe.collisions.empty()) return true;
        }
        return false;
    }

    Body& BodyOf(const std::string& name) { return *Get(name).GetComponent<Body>(); }
    ContactProbe& ProbeOf(const std::string& name) {
        return *Get(name).GetComponent<ContactProbe>();
    }
};

// Scene entries: a ball of radius 0.25, a kinematic paddle 2.4 x 0.3, a square trigger.
inline std::string BallAt(float x, float y, const std::string& bodyFields = "") {
    return R"({"name": "Ball", "tag": "Ball", "position": [)" + std::to_string(x) + ", " +
           std::to_string(y) + R"(], "components": {"Body": {"type": "dynamic")" +
           (bodyFields.empty() ? "" : ", " + bodyFields) +
           R"(}, "CircleCollider": {"radius": 0.25, "bounciness": 0.8}, "Probe": {}}})";
}
inline std::string PaddleAt(float x, float y) {
    return R"({"name": "Paddle", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(], "components": {"Body": {"type": "kinematic"},
               "BoxCollider": {"size": [2.4, 0.3]}, "Probe": {}}})";
}
inline std::string TriggerAt(const std::string& name, float x, float y) {
    return R"({"name": ")" + name + R"(", "tag": "Dunks", "position": [)" + std::to_string(x) +
           ", " + std::to_string(y) +
           R"(], "components": {"BoxCollider": {"size": [1, 1], "isTrigger": true},
               "Probe": {}}})";
}

}  // namespace pd::test

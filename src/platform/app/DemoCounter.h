#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The platform demo's score: counts what enters its trigger, shows the count in a Text and
// chimes on the object's AudioSource. Its reset is a button method.
class DemoCounter : public Component {
public:
    ObjectRef label;  // an object with a Text
    std::string prefix = "Hoops: ";
    ClipPath clip;

    void Start() override { Show(); }
    void OnTriggerEnter(Collider& other) override;
    void ResetCount();
    int Count() const { return count_; }
    static void Describe(ComponentSchema<DemoCounter>& s);

private:
    void Show();
    int count_ = 0;
};

}  // namespace pd

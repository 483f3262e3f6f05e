#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// The phone's back key presses this screen's button while the button is shown, as a
// full-screen ad or the services' board takes the key on a phone. The press is the key's
// whole: what lies below sees the key as up until it is let go.
class BackKeyButton : public Component {
public:
    ObjectRef button;

    void Update() override;
    static void Describe(ComponentSchema<BackKeyButton>& s);
};

}  // namespace pd

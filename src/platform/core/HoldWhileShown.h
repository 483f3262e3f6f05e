#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentSchema.h"

namespace pd {

// Holds the game while its object is shown: put on a popup that waits for a press (the
// scene stands still behind it) or on a full-screen ad or service screen (every scene waits,
// as the app underneath a phone's full-screen ad does).
class HoldWhileShown : public Component {
public:
    std::string reason;       // as the state dump lists it: "ad", "invitation"
    bool everyScene = false;  // false: only a scene that stops under popups (the match)

    void OnCreated() override { Refresh(); }
    void OnEnabledChanged() override { Refresh(); }
    void OnDestroyed() override;

    static void Describe(ComponentSchema<HoldWhileShown>& s);

private:
    void Refresh();
    bool holding_ = false;
};

}  // namespace pd

#pragma once
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The buttons of a sandbox ad on screen (the test banner, interstitial or video) hand their
// presses to the sandbox client that showed it.
class SandboxAdOverlay : public Component {
public:
    std::function<void()> onClose;
    std::function<void()> onClick;

    void Close();
    void Click();
    static void Describe(ComponentSchema<SandboxAdOverlay>& s);
};

}  // namespace pd

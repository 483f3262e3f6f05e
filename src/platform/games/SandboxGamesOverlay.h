#pragma once
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The buttons of the sandbox games service's screens (the account chooser, the leaderboard)
// hand their presses to the client that showed them.
class SandboxGamesOverlay : public Component {
public:
    std::function<void()> onContinue;
    std::function<void()> onCancel;
    std::function<void()> onClose;
    std::function<void()> onRename;

    void Continue();
    void Cancel();
    void Close();
    void Rename();
    static void Describe(ComponentSchema<SandboxGamesOverlay>& s);
};

}  // namespace pd

#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// The menu's scores panel follows the sign-in state while it is open: signed out, the hint to
// sign in; signed in, the button to the service's board. A sign-in may finish while it is up.
class ScoresPanel : public Component {
public:
    ObjectRef signedOutHint;
    ObjectRef boardButton;

    // The board button: the click, then the leaderboard's own show-board action.
    void ShowBoard();

    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<ScoresPanel>& s);

private:
    void Follow();
};

}  // namespace pd

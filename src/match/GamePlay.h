#pragma once
#include <array>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Engine;

// The match scene's start-up, the tutorial hint, and the restart of a round after a game over.
class GamePlay : public Component {
public:
    static bool GameReset;

    ObjectRef LifeObject;  // the hearts panel
    bool GameStartTutorial = false;

    void HomeBtn();
    void ReplayBtn();
    Routine LifeObjectShow();
    // Shows the tutorial hint and sets its pointer swinging (match start and game over).
    static void ShowHint(Scene& scene);

    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<GamePlay>& s);
    static void RegisterCounters(Engine& engine);

private:
    void HideHint();
    void Restart();

    std::array<ObjectRef, 3> slots_;
};

}  // namespace pd

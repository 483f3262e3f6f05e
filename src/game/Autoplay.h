#pragma once
#include "platform/core/Engine.h"

namespace pd {

class SceneObject;
class Camera;

// The built-in player. It plays the match as a finger would: it only sets the primary touch.
// Each frame it predicts where the ball in flight comes down to the paddle's line, puts the
// paddle there with the strike offset that sends the ball towards the nearer reachable basket,
// and after a game over it lets go and taps to start the next round.
class Autoplay : public Engine::System {
public:
    explicit Autoplay(Engine& engine) : engine_(engine) {}
    void EarlyUpdate() override;

    // The offset paddle x - ball x to strike with, for a ball coming down at landingX; public
    // for tests.
    struct Aim {
        float offset = 0;
        float missAtBasket = 1e9f;  // how far from the basket centre the ball would pass
    };
    Aim ChooseAim(float landingX, float contactY) const;

private:
    void Hold(Camera& camera, float worldX, float worldY);

    Engine& engine_;
    bool holding_ = false;
    double gameOverSince_ = -1;
    float lastTargetX_ = 0;
};

}  // namespace pd

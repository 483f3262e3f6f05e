#pragma once
#include <string>

#include "common/PrefKeys.h"
#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/core/ObjectRef.h"
#include "platform/core/SceneObject.h"

namespace pd {

class SceneObject;
class Camera;
class PaddleCollision;
class BallGenerate;
class BoxCollider;
class Body;
class CircleCollider;
class RectTransform;

// The built-in player. It plays the match as a finger would: it only sets the primary touch.
// Each frame it predicts where the ball in flight comes down to the paddle's line and moves the
// finger there, with the strike offset that sends the ball towards a basket; after a game over
// it lets go and taps to start the next round. Like a person it is not perfect: the finger has
// a top speed, each catch is a little off, and now and then it misjudges a ball, so rounds end.
class Autoplay : public InputDriver {
public:
    explicit Autoplay(Engine& engine)
        : engine_(engine), random_(engine.Config().seed * 7919 + 17) {}
    void Drive() override;
    // Lifts the finger, for a player that takes over the touch for a while.
    void LetGo();

    // The offset paddle x - ball x to strike with, for a ball coming down at landingX; public
    // for tests.
    struct Aim {
        float offset = 0;
        float missAtBasket = 1e9f;  // how far from the basket centre the ball would pass
    };
    Aim ChooseAim(float landingX, float contactY) const;

private:
    Aim ChooseAim(SceneObject* paddle, float landingX, float contactY) const;
    void Hold(Camera& camera, float worldX, float worldY);
    // The object the ref holds while it is active, else the one of that name (then kept).
    SceneObject* Keep(ObjectRef& ref, const char* name) const;
    // Keep for all four at once, asked again only once the scene's lookups changed.
    void KeepAll() const;
    // Logs each dunk, star and lost ball as the counters show them.
    void Tally();
    // Answers the leaderboard invitation when it is up; true while that takes the finger.
    bool AnswerPopup();

    Engine& engine_;
    Random random_;  // its own, so that playing does not change the game's draws
    bool holding_ = false;
    bool answering_ = false;  // the finger went down on a popup's button
    bool falling_ = false;    // the ball in flight is on its way down
    float slip_ = 0;          // this catch's error in world units
    float fingerX_ = 0;
    ObjectRef camera_;
    Camera* cameraComponent_ = nullptr;  // camera_'s, while the scene's components stay
    uint64_t cameraComponentsEpoch_ = 0;
    uint64_t cameraLookups_ = 0;
    // What it plays with, found by name once and kept while they last.
    mutable ObjectRef launcher_, paddle_, baskets_[2];
    // A part of one of those, asked for again only once that object or the scene's components
    // changed: objects are reused only with new components, which moves the count.
    template <class T>
    struct PartOf {
        const SceneObject* object = nullptr;
        uint64_t epoch = 0;
        T* part = nullptr;
        T* Of(const SceneObject* o, uint64_t componentsEpoch) {
            if (o != object || componentsEpoch != epoch) {
                object = o;
                epoch = componentsEpoch;
                part = o ? o->GetComponent<T>() : nullptr;
            }
            return part;
        }
    };
    // Which objects the refs above hold, and the popup's button: Find's answers and whether a
    // kept object is still live and shown change only with the scene's lookup count.
    mutable uint64_t keptAt_ = 0;
    mutable SceneObject* kept_[4] = {};  // launcher, paddle, the two baskets
    uint64_t popupAt_ = 0;
    SceneObject* notNow_ = nullptr;
    PartOf<RectTransform> notNowRect_;
    mutable PartOf<PaddleCollision> bounce_;
    // Each band's sideways drift by the time the struck ball reaches each basket, for the
    // paddle's line, the jump, gravity, the step and the baskets it was worked out for.
    struct AimTable {
        struct Choice {
            float drift;  // sideways speed times the time to the basket's height
            float basketX;
            float offset;
        };
        bool valid = false;
        float contactY = 0, jump = 0, g = 0, step = 0;
        Vec2 baskets[2] = {};
        size_t basketCount = 0;
        Choice choices[12] = {};
        size_t count = 0;
    };
    mutable AimTable aims_;
    PartOf<BallGenerate> generate_;
    PartOf<BoxCollider> paddleBox_;
    PartOf<Body> ballBody_;
    PartOf<CircleCollider> ballCircle_;
    double gameOverSince_ = -1;
    float lastTargetX_ = 0;
    uint64_t decidedAtStep_ = ~uint64_t{0};  // the physics step and ball of the last decision
    ObjectId decidedFor_;
    int score_ = 0;
    int stars_ = -1;                               // the saved total when first seen is no new star
    const std::string starsKey_{PrefKeys::Stars};  // asked every frame: made once
    uint64_t prefsSeen_ = ~uint64_t{0};            // the store's change count at the last read
    int lives_ = 3;
};

}  // namespace pd

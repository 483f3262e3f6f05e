#include "game/Autoplay.h"

#include <algorithm>
#include <cmath>

#include "common/PrefKeys.h"
#include "match/BallGenerate.h"
#include "match/DunksCounter.h"
#include "match/FloorBallFree.h"
#include "match/PaddleCollision.h"
#include "platform/input/Input.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/RectTransform.h"

namespace pd {

namespace {

constexpr float kFingerSpeed = 14.f;  // world units a second
constexpr float kSlip = 0.3f;         // every catch is off by up to this much
constexpr int kMisjudgeOneIn = 4;     // and about one ball in four is misjudged
constexpr float kMisjudge = 1.4f;

// Where the baskets' sensors are, read from the scene once per decision.
struct Target {
    float x, y;
};

// The later time at which a body at height y0 with upward speed vy under gravity g (< 0)
// is at height y; negative if it never gets there.
float TimeToHeight(float y0, float vy, float g, float y) {
    // y(t) = y0 + vy t + g t^2 / 2  ->  g/2 t^2 + vy t + (y0 - y) = 0
    const float a = 0.5f * g, b = vy, c = y0 - y;
    const float d = b * b - 4.f * a * c;
    if (d < 0 || a == 0) return -1.f;
    const float s = std::sqrt(d);
    const float t1 = (-b + s) / (2.f * a), t2 = (-b - s) / (2.f * a);
    return std::max(t1, t2);
}

}  // namespace

SceneObject* Autoplay::Keep(ObjectRef& ref, const char* name) const {
    SceneObject* o = ref.Get();
    if (o && o->ActiveInHierarchy()) return o;
    o = engine_.GetScene().Find(name);
    ref = ObjectRef::To(o);
    return o;
}

void Autoplay::KeepAll() const {
    const uint64_t lookups = engine_.GetScene().LookupEpoch();
    if (lookups == keptAt_) return;
    kept_[0] = Keep(launcher_, "BallGenerate");
    kept_[1] = Keep(paddle_, "Paddle");
    kept_[2] = Keep(baskets_[0], "DunksCount1");
    kept_[3] = Keep(baskets_[1], "DunksCount2");
    keptAt_ = lookups;
}

Autoplay::Aim Autoplay::ChooseAim(float landingX, float contactY) const {
    KeepAll();
    return ChooseAim(kept_[1], landingX, contactY);
}

void Autoplay::FillAimTable(AimTable& table) {
    table.valid = true;
    // The middle of each band of the bounce table, with the sideways factor it gives.
    struct Band {
        float offset;
        float factor;
    };
    const Band bands[] = {{-0.35f, 20}, {-0.75f, 40}, {-1.1f, 50},
                          {0.35f, -20}, {0.75f, -40}, {1.1f, -50}};
    // When the struck ball reaches each basket's height does not depend on the band.
    float reach[2] = {-1.f, -1.f};
    for (size_t i = 0; i < table.basketCount; ++i) {
        reach[i] = TimeToHeight(table.contactY, table.jump, table.g, table.baskets[i].y);
    }
    for (const Band& band : bands) {
        const float vx = band.factor * table.step;
        for (size_t i = 0; i < table.basketCount; ++i) {
            const float tb = reach[i];
            if (tb <= 0) continue;
            table.choices[table.count++] = {vx * tb, table.baskets[i].x, band.offset};
        }
    }
}

Autoplay::Aim Autoplay::ChooseAim(SceneObject* paddle, float landingX, float contactY) const {
    Aim best;
    auto* bounce = bounce_.Of(paddle, engine_.GetScene().ComponentsEpoch());
    if (!bounce) return best;
    const float g = engine_.Physics().Gravity().y;
    const float step = engine_.Time().fixedDeltaTime;
    Target baskets[2];
    size_t basketCount = 0;
    for (size_t i = 0; i < 2; ++i) {
        if (SceneObject* b = kept_[2 + i]) {
            const Vec3 at = b->Position();
            baskets[basketCount++] = {at.x, at.y};
        }
    }
    AimTable& table = aims_;
    const bool same =
        table.valid && table.contactY == contactY && table.jump == bounce->BallJump &&
        table.g == g && table.step == step && table.basketCount == basketCount &&
        std::equal(baskets, baskets + basketCount, table.baskets,
                   [](const Target& a, const Vec2& b) { return a.x == b.x && a.y == b.y; });
    if (!same) {
        table = AimTable{};
        table.contactY = contactY;
        table.jump = bounce->BallJump;
        table.g = g;
        table.step = step;
        table.basketCount = basketCount;
        for (size_t i = 0; i < basketCount; ++i) table.baskets[i] = {baskets[i].x, baskets[i].y};
        FillAimTable(table);
    }
    // Only the landing point differs from one decision to the next: the drift each band gives
    // is worked out once, and the sums below are the very ones the full reckoning makes.
    for (size_t i = 0; i < table.count; ++i) {
        const AimTable::Choice& c = table.choices[i];
        const float miss = std::fabs(landingX + c.drift - c.basketX);
        if (miss < best.missAtBasket) best = {c.offset, miss};
    }
    return best;
}

void Autoplay::Hold(Camera& camera, float worldX, float worldY) {
    const Vec3 screen = camera.WorldToScreen({worldX, worldY, 0});
    Input& input = engine_.GetInput();
    if (!holding_) {
        input.Press({screen.x, screen.y});
        holding_ = true;
    } else {
        input.Move({screen.x, screen.y});
    }
}

void Autoplay::LetGo() {
    if (!holding_) return;
    engine_.GetInput().Release();
    holding_ = false;
}

void Autoplay::Say(Log& log, const char* what, int count, const char* after) {
    log.Info(what + std::to_string(count) + after);
}

void Autoplay::Tally() {
    // The game itself logs no dunks or stars: a run's log should show how it went.
    Log& log = engine_.GetLog();
    const int score = DunksCounter::DunksCount;
    if (score > score_) Say(log, "autoplay: dunk, score ", score);
    score_ = score;
    // The saved total is read again only once something in the store has changed.
    const PrefStore& prefs = engine_.Prefs();
    if (prefs.Changes() != prefsSeen_) {
        prefsSeen_ = prefs.Changes();
        const int stars = prefs.GetInt(starsKey_);
        if (stars > stars_ && stars_ >= 0) {
            Say(log, "autoplay: star collected, ", stars, " in all");
        }
        stars_ = stars;
    }
    const int lives = FloorBallFree::Counter;
    if (lives < lives_) Say(log, "autoplay: ball lost, lives ", lives);
    lives_ = lives;
}

bool Autoplay::AnswerPopup() {
    Scene& scene = engine_.GetScene();
    if (scene.LookupEpoch() != popupAt_) {
        // The invitation's "Not now", else the offline notice's "Ok": both hold the match.
        notNow_ = scene.Find("NotNow");
        if (!notNow_) notNow_ = scene.Find("Ok");
        popupAt_ = scene.LookupEpoch();
    }
    auto* rect = notNowRect_.Of(notNow_, scene.ComponentsEpoch());
    if (!rect) {
        answering_ = false;
        return false;
    }
    Input& input = engine_.GetInput();
    if (holding_) {  // let go of the paddle first, or lift the tap on the button
        input.Release();
        holding_ = false;
    } else if (!answering_) {
        input.Press(rect->ScreenRect().Center());
        holding_ = true;
        answering_ = true;
    } else {
        answering_ = false;  // the answer was not taken: try again
    }
    return true;
}

void Autoplay::Drive() {
    Tally();
    // A popup takes the court's touches until it is answered: like a player, say "Not now"
    // or close the notice.
    if (AnswerPopup()) return;
    Scene& scene = engine_.GetScene();
    // The camera search walks every component; the camera stays until the scene goes. Its
    // component is asked for again only once a component came or went.
    // Its object can only have gone with a change of the scene's lookups.
    const bool kept =
        cameraComponentsEpoch_ == scene.ComponentsEpoch() &&
        ((cameraComponent_ && cameraLookups_ == scene.LookupEpoch()) || camera_.Get());
    Camera* camera = kept ? cameraComponent_ : camera_.Get<Camera>();
    if (!camera) {
        camera = Camera::Main(scene);
        camera_ = ObjectRef::To(camera ? &camera->Object() : nullptr);
    }
    cameraComponent_ = camera;
    cameraComponentsEpoch_ = scene.ComponentsEpoch();
    cameraLookups_ = scene.LookupEpoch();
    KeepAll();
    SceneObject* launcherObject = kept_[0];
    SceneObject* paddle = kept_[1];
    if (!camera || !launcherObject || !paddle) return;
    const uint64_t parts = scene.ComponentsEpoch();
    auto* launcher = generate_.Of(launcherObject, parts);
    if (!launcher) return;
    Input& input = engine_.GetInput();
    const double now = engine_.Time().time;

    if (!launcher->IsEnabled()) {
        // Game over: let go, and a second later tap to begin the next round.
        if (gameOverSince_ < 0) gameOverSince_ = now;
        if (holding_) {
            input.Release();
            holding_ = false;
        } else if (now - gameOverSince_ > 1.0) {
            Hold(*camera, lastTargetX_, paddle->Position().y);
            gameOverSince_ = -1;
        }
        return;
    }
    gameOverSince_ = -1;

    // The ball in flight is the newest: lost ones pile up before it, so search from the end.
    SceneObject* ball = nullptr;
    const auto& children = launcherObject->Children();
    for (auto it = children.rbegin(); it != children.rend() && !ball; ++it) {
        if ((*it)->CompareTag("Ball") && ballBody_.Of(*it, parts)) ball = *it;
    }
    const float paddleY = paddle->Position().y;
    float targetX = lastTargetX_;
    // Between physics steps the ball stands still: the last decision holds.
    const uint64_t step = engine_.Time().fixedStepCount;
    const ObjectId ballId = ball ? ball->Id() : ObjectId{};
    const bool fresh = step != decidedAtStep_ || ballId != decidedFor_;
    decidedAtStep_ = step;
    decidedFor_ = ballId;
    if (ball && fresh) {
        auto* body = ballBody_.Of(ball, parts);
        auto* circle = ballCircle_.Of(ball, parts);
        auto* box = paddleBox_.Of(paddle, parts);
        const float radius = circle ? circle->radius * ball->WorldScale().x : 0.35f;
        const float halfPaddle = box ? box->size.y * 0.5f * paddle->WorldScale().y : 0.18f;
        const float contactY = paddleY + halfPaddle + radius;
        const Vec2 p = ball->Position().XY();
        const Vec2 v = body->Velocity();
        const float g = engine_.Physics().Gravity().y * body->gravityScale;
        const float t = TimeToHeight(p.y, v.y, g, contactY);
        const bool falling = v.y < 0;
        if (falling && !falling_) {
            slip_ = random_.Range(-kSlip, kSlip);
            if (random_.Range(0, kMisjudgeOneIn) == 0) {
                slip_ += random_.Range(0, 2) == 0 ? -kMisjudge : kMisjudge;
            }
        }
        falling_ = falling;
        if (t >= 0 && p.y >= contactY - 0.05f) {
            const float landingX = p.x + v.x * t;
            targetX = landingX + ChooseAim(paddle, landingX, contactY).offset + slip_;
        } else {
            targetX = p.x;  // below the line already: nothing to save, just follow
        }
    }
    lastTargetX_ = targetX;
    const float reach = kFingerSpeed * engine_.Time().unscaledDeltaTime;
    fingerX_ += std::clamp(targetX - fingerX_, -reach, reach);
    Hold(*camera, fingerX_, paddleY);
}

}  // namespace pd

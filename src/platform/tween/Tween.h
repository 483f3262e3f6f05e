#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/ObjectId.h"

namespace pd {

class Scene;
class SceneObject;

enum class Ease { Linear, OutQuad };
enum class Loop { Restart, Yoyo };
enum class TweenProperty { Position, LocalPosition, Scale, Color, Fill };

float Evaluate(Ease ease, float t);

class TweenRunner;

// A running tween, configured by chaining: Tween::MoveTo(o, p, 1).SetEase(Ease::Linear).
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenRunner* runner, uint64_t id) : runner_(runner), id_(id) {}
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    // count -1: endless.
    TweenHandle& SetLoops(int count, Loop type = Loop::Restart);
    TweenHandle& OnComplete(std::function<void()> action);
    bool IsActive() const;
    void Kill();
    uint64_t Id() const { return id_; }

private:
    TweenRunner* runner_ = nullptr;
    uint64_t id_ = 0;
};

// All tweens of the scene, advanced on game time. A tween dies with its object.
class TweenRunner {
public:
    explicit TweenRunner(Scene& scene) : scene_(scene) {}

    TweenHandle Start(SceneObject& target, TweenProperty property, Vec3 to3, Color toColor,
                      float duration);
    // Kills without completing: the target stays where the tween left it.
    void Kill(SceneObject& target);
    void Kill(SceneObject& target, TweenProperty property);
    void Advance(float dt);
    size_t Count() const;

private:
    friend class TweenHandle;
    struct Data {
        uint64_t id;
        ObjectId target;
        TweenProperty property;
        Vec3 from3, to3;
        Color fromColor, toColor;
        float duration;
        float delay = 0;
        float elapsed = 0;
        Ease ease = Ease::OutQuad;
        int loops = 1;
        Loop loopType = Loop::Restart;
        int loopsDone = 0;
        bool started = false;
        bool dead = false;
        std::function<void()> onComplete;
        // The target's part that takes the property (null: none, the transform), as found
        // while the scene's components stayed as they are.
        uint64_t partFoundAt = 0;
        void* part = nullptr;
    };
    template <class T>
    T* Part(Data& d, SceneObject& o);
    Data* FindData(uint64_t id);
    void Capture(Data& d, SceneObject& o);
    void ApplyAt(Data& d, SceneObject& o, float t);

    Scene& scene_;
    std::vector<Data> tweens_;
    std::vector<Data> added_;  // started while advancing; joins after the pass
    uint64_t nextId_ = 1;
    bool advancing_ = false;
};

// The builders game code uses.
namespace Tween {
// A UI element moves by its rectangle, to the world point given (see PositionTarget).
TweenHandle MoveTo(SceneObject& o, Vec3 to, float duration);
TweenHandle LocalMoveTo(SceneObject& o, Vec3 to, float duration);
TweenHandle ScaleTo(SceneObject& o, Vec3 to, float duration);
TweenHandle ColorTo(SceneObject& o, Color to, float duration);
TweenHandle FillTo(SceneObject& o, float to, float duration);
void Kill(SceneObject& o);
void KillPosition(SceneObject& o);  // only the moves
// The world point a move tween starts from: a UI element's pivot, or the object's position.
Vec3 PositionOf(SceneObject& o);
}  // namespace Tween

}  // namespace pd

/*
 * Moves positions, scales, colours and fills towards end values over time. The Tween functions
 * find the runner through the object's scene and call Start, which returns a handle; the handle
 * looks its tween up by id at each use, so it does nothing once that tween has ended. Advance
 * counts down the delay, captures the start value, then applies the eased value until the last
 * loop is done. Killing only marks a tween dead; Advance removes it from the list.
 */
#include "platform/tween/Tween.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Targets.h"

namespace pd {

namespace {

template <class T>
T* FindTarget(SceneObject& o) {
    for (const auto& c : o.Components()) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

TweenRunner& RunnerOf(SceneObject& o) {
    return o.GetScene().GetEngine().Tweens();
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            // Fast at first, slowing towards the end: 0.5 gives 0.5 * 1.5 = 0.75.
            return t * (2.f - t);
    }
    return t;
}

// Null for a dead tween as well as an unknown id. The pointer holds only until a list grows or is
// cleaned, so use it at once.
TweenRunner::Data* TweenRunner::FindData(uint64_t id) {
    for (auto* list : {&tweens_, &added_}) {
        for (auto& d : *list) {
            if (d.id == id) return d.dead ? nullptr : &d;
        }
    }
    return nullptr;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* d = runner_ ? runner_->FindData(id_) : nullptr) d->ease = ease;
    return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto* d = runner_ ? runner_->FindData(id_) : nullptr) d->delay = std::max(0.f, seconds);
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int count, Loop type) {
    if (auto* d = runner_ ? runner_->FindData(id_) : nullptr) {
        // Any negative count means endless; 0 is raised to 1, a single play.
        d->loops = count < 0 ? -1 : std::max(1, count);
        d->loopType = type;
    }
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> action) {
    if (auto* d = runner_ ? runner_->FindData(id_) : nullptr) d->onComplete = std::move(action);
    return *this;
}
bool TweenHandle::IsActive() const {
    return runner_ && runner_->FindData(id_) != nullptr;
}
void TweenHandle::Kill() {
    // The value stays where it is and onComplete is not run.
    if (auto* d = runner_ ? runner_->FindData(id_) : nullptr) d->dead = true;
}

TweenHandle TweenRunner::Start(SceneObject& target, TweenProperty property, Vec3 to3, Color toColor,
                               float duration) {
    // While Advance runs, the tween goes to added_, because growing tweens_ could invalidate the
    // reference Advance holds; it then first moves in the next Advance.
    Data d{};
    d.id = nextId_++;
    d.target = target.Id();
    d.property = property;
    d.to3 = to3;
    d.toColor = toColor;
    d.duration = std::max(0.f, duration);
    (advancing_ ? added_ : tweens_).push_back(std::move(d));
    return TweenHandle(this, nextId_ - 1);
}

void TweenRunner::Kill(SceneObject& target) {
    for (auto* list : {&tweens_, &added_}) {
        for (auto& d : *list) {
            if (d.target == target.Id()) d.dead = true;
        }
    }
}

void TweenRunner::Kill(SceneObject& target, TweenProperty property) {
    for (auto* list : {&tweens_, &added_}) {
        for (auto& d : *list) {
            if (d.target == target.Id() && d.property == property) d.dead = true;
        }
    }
}

size_t TweenRunner::Count() const {
    auto alive = [](const Data& d) { return !d.dead; };
    return std::count_if(tweens_.begin(), tweens_.end(), alive) +
           std::count_if(added_.begin(), added_.end(), alive);
}

// The cross cast that finds the part is dear, and a tween asks every frame for the same one.
template <class T>
T* TweenRunner::Part(Data& d, SceneObject& o) {
    // The part is kept until the scene's epoch differs, a null result too. The cast below relies
    // on each property asking for one type T, and on a tween's property being fixed at Start.
    const uint64_t now = scene_.ComponentsEpoch();
    if (d.partFoundAt != now) {
        d.part = FindTarget<T>(o);
        d.partFoundAt = now;
    }
    return static_cast<T*>(d.part);
}

void TweenRunner::Capture(Data& d, SceneObject& o) {
    switch (d.property) {
        case TweenProperty::Position:
            d.from3 = Tween::PositionOf(o);
            break;
        case TweenProperty::LocalPosition:
            d.from3 = o.LocalPosition();
            break;
        case TweenProperty::Scale:
            d.from3 = o.LocalScale();
            break;
        case TweenProperty::Color:
            if (auto* t = Part<ColorTarget>(d, o)) d.fromColor = t->GetColor();
            break;
        case TweenProperty::Fill:
            if (auto* t = Part<FillTarget>(d, o)) d.from3.x = t->GetFill();
            break;
    }
}

void TweenRunner::ApplyAt(Data& d, SceneObject& o, float t) {
    const float e = Evaluate(d.ease, t);
    switch (d.property) {
        case TweenProperty::Position:
            if (auto* p = Part<PositionTarget>(d, o)) {
                p->SetPosition(Lerp(d.from3, d.to3, e));
            } else {
                o.SetPosition(Lerp(d.from3, d.to3, e));
            }
            break;
        case TweenProperty::LocalPosition:
            o.SetLocalPosition(Lerp(d.from3, d.to3, e));
            break;
        case TweenProperty::Scale:
            o.SetLocalScale(Lerp(d.from3, d.to3, e));
            break;
        case TweenProperty::Color:
            if (auto* c = Part<ColorTarget>(d, o)) c->SetColor(Lerp(d.fromColor, d.toColor, e));
            break;
        case TweenProperty::Fill:
            if (auto* f = Part<FillTarget>(d, o)) f->SetFill(Lerp(d.from3.x, d.to3.x, e));
            break;
    }
}

void TweenRunner::Advance(float dt) {
    advancing_ = true;
    // Ended tweens leave the list only in a frame that saw one: most frames none ends. One
    // killed behind the loop is skipped as dead until a later frame takes it out.
    bool sawDead = false;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Data& d = tweens_[i];
        if (d.dead) {
            sawDead = true;
            continue;
        }
        SceneObject* o = scene_.Get(d.target);
        if (!o || o->IsDestroyed()) {
            // The target is gone: the tween ends without its onComplete.
            d.dead = true;
            sawDead = true;
            continue;
        }
        float step = dt;
        if (!d.started) {
            d.delay -= step;
            if (d.delay > 0) continue;
            // What the frame has left after the delay counts as motion: delay 0.5 with frames of
            // 0.2 goes to 0.3, 0.1, then -0.1, so the tween starts in the third frame with a step
            // of 0.1.
            step = -d.delay;
            d.started = true;
            // Captured now, not in Start, so that the tween sets off from wherever the object is
            // once the delay is over.
            Capture(d, *o);
        }
        d.elapsed += step;
        bool complete = false;
        if (d.duration <= 0) {
            // There is no length to divide by, so it goes to the end in its first step.
            complete = true;
        } else {
            // A long frame can pass several loops: in an endless tween, duration 1 and elapsed 2.5
            // become elapsed 0.5 with two more loops done. The last loop of a counted tween is not
            // added to loopsDone.
            while (d.elapsed >= d.duration) {
                if (d.loops != -1 && d.loopsDone + 1 >= d.loops) {
                    complete = true;
                    break;
                }
                d.elapsed -= d.duration;
                ++d.loopsDone;
            }
        }
        // Odd loops run back. A Yoyo of two loops completes with loopsDone at 1, so t turns from 1
        // to 0 and it ends at its start value.
        const bool backwards = d.loopType == Loop::Yoyo && d.loopsDone % 2 == 1;
        float t = complete ? 1.f : d.elapsed / d.duration;
        if (backwards) t = 1.f - t;
        ApplyAt(d, *o, t);
        if (complete) {
            // Marked dead before the action, so its handle already reads as inactive there.
            d.dead = true;
            sawDead = true;
            if (d.onComplete) {
                auto action = std::move(d.onComplete);  // may start tweens or destroy things
                action();
            }
        }
    }
    advancing_ = false;
    if (sawDead) std::erase_if(tweens_, [](const Data& d) { return d.dead; });
    // Moved after the cleaning; one killed while it waited here comes along and is dropped by the
    // next Advance.
    for (auto& d : added_) tweens_.push_back(std::move(d));
    added_.clear();
}

namespace Tween {
// Start leaves an earlier tween of the same property running: both write in each frame, and the
// later one in the list wins.
TweenHandle MoveTo(SceneObject& o, Vec3 to, float duration) {
    return RunnerOf(o).Start(o, TweenProperty::Position, to, {}, duration);
}
TweenHandle LocalMoveTo(SceneObject& o, Vec3 to, float duration) {
    return RunnerOf(o).Start(o, TweenProperty::LocalPosition, to, {}, duration);
}
TweenHandle ScaleTo(SceneObject& o, Vec3 to, float duration) {
    return RunnerOf(o).Start(o, TweenProperty::Scale, to, {}, duration);
}
TweenHandle ColorTo(SceneObject& o, Color to, float duration) {
    return RunnerOf(o).Start(o, TweenProperty::Color, {}, to, duration);
}
TweenHandle FillTo(SceneObject& o, float to, float duration) {
    return RunnerOf(o).Start(o, TweenProperty::Fill, {to, 0, 0}, {}, duration);
}
void Kill(SceneObject& o) {
    RunnerOf(o).Kill(o);
}
// Makes the same choice of part as ApplyAt, so the captured start is the value that will be
// written; otherwise the first step could jump.
Vec3 PositionOf(SceneObject& o) {
    if (auto* p = FindTarget<PositionTarget>(o)) return p->GetPosition();
    return o.Position();
}
// Both kinds move the object, so both have to go.
void KillPosition(SceneObject& o) {
    RunnerOf(o).Kill(o, TweenProperty::Position);
    RunnerOf(o).Kill(o, TweenProperty::LocalPosition);
}
}  // namespace Tween

}  // namespace pd

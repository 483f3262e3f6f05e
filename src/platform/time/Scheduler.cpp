#include "platform/time/Scheduler.h"

#include <algorithm>

namespace pd {

Scheduler::~Scheduler() {
    for (auto& r : routines_) {
        if (r.handle) r.handle.destroy();
    }
}

void Scheduler::Invoke(Component* owner, std::function<void()> fn, float delay, float interval) {
    const double due = now_ + std::max(0.f, delay);
    calls_.push_back({owner, std::move(fn), due, interval, seq_++});
    firstDue_ = std::min(firstDue_, due);
}

void Scheduler::CancelInvokes(Component* owner) {
    for (auto& c : calls_) {
        if (c.owner == owner) c.dead = true;
    }
    dirty_ = true;
}

bool Scheduler::IsInvoking(const Component* owner) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.owner == owner && !c.dead; });
}

void Scheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    routines_.push_back({owner, h, now_, frame_, false});
    // A routine runs at once up to its first wait, as a started routine should.
    Resume(routines_.back());
    if (dirty_ && busy_ == 0) Compact();
}

void Scheduler::StopRoutines(Component* owner) {
    for (auto& r : routines_) {
        if (r.owner == owner) r.dead = true;
    }
    dirty_ = true;
}

void Scheduler::Forget(Component* owner) {
    CancelInvokes(owner);
    StopRoutines(owner);
    // Inside a call or a routine nothing is erased: indexes and the running frame must stay.
    if (busy_ == 0) Compact();
}

void Scheduler::Resume(Running& entry) {
    Routine::Handle h = entry.handle;
    ++busy_;
    h.resume();
    --busy_;
    // The vector may have been reallocated by routines started inside this one.
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [&](const Running& r) { return r.handle == h; });
    if (it == routines_.end()) return;
    if (h.done()) {
        it->dead = true;
        dirty_ = true;
        return;
    }
    it->waitFrame = h.promise().waitFrame;
    it->due = now_ + std::max(0.0, h.promise().waitSeconds);
    it->frame = frame_;
}

void Scheduler::Advance(double dt, const std::function<bool(const Component*)>& gone) {
    now_ += dt;
    ++frame_;
    ++busy_;

    // Most frames nothing is due: the search for the earliest due call is skipped then.
    const size_t callCount = firstDue_ > now_ ? 0 : calls_.size();
    while (callCount > 0) {
        size_t best = callCount;
        for (size_t i = 0; i < callCount; ++i) {
            const Call& c = calls_[i];
            if (c.dead || c.due > now_) continue;
            if (best == callCount || c.due < calls_[best].due ||
                (c.due == calls_[best].due && c.seq < calls_[best].seq)) {
                best = i;
            }
        }
        if (best == callCount) break;
        if (gone && gone(calls_[best].owner)) {
            calls_[best].dead = dirty_ = true;
            continue;
        }
        std::function<void()> fn = calls_[best].fn;  // the call may add calls and reallocate
        if (calls_[best].interval < 0) {
            calls_[best].dead = true;
            dirty_ = true;
        } else if (calls_[best].interval <= 0) {
            calls_[best].due = now_ + 1e-9;  // every frame, never twice in one
        } else {
            calls_[best].due += calls_[best].interval;
        }
        fn();
    }
    if (callCount > 0) {
        firstDue_ = kNever;
        for (const Call& c : calls_) {
            // A due that is not a number is never after now: it keeps the search going.
            if (!c.dead && !(c.due >= firstDue_)) firstDue_ = c.due;
        }
    }

    const size_t routineCount = routines_.size();
    for (size_t i = 0; i < routineCount; ++i) {
        Running& r = routines_[i];
        if (r.dead) continue;
        const bool due = r.waitFrame ? frame_ > r.frame : r.due <= now_;
        if (!due) continue;
        if (gone && gone(r.owner)) {
            r.dead = dirty_ = true;
            continue;
        }
        Resume(r);
    }
    --busy_;
    if (dirty_ && busy_ == 0) Compact();
}

void Scheduler::Compact() {
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.dead; }),
                 calls_.end());
    for (auto& r : routines_) {
        if (r.dead && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(), [](const Running& r) { return r.dead; }),
        routines_.end());
    dirty_ = false;
}

size_t Scheduler::PendingInvokes() const {
    return std::count_if(calls_.begin(), calls_.end(), [](const Call& c) { return !c.dead; });
}
size_t Scheduler::RunningRoutines() const {
    return std::count_if(routines_.begin(), routines_.end(),
                         [](const Running& r) { return !r.dead; });
}

}  // namespace pd

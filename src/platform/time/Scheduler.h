#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/time/Routine.h"

namespace pd {

class Component;

// Delayed calls and timed routines, owned by their component: both die with it.
class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // interval < 0: once. Each call is its own entry: three calls schedule three runs.
    void Invoke(Component* owner, std::function<void()> fn, float delay, float interval = -1.f);
    void CancelInvokes(Component* owner);
    bool IsInvoking(const Component* owner) const;

    void Start(Component* owner, Routine routine);
    void StopRoutines(Component* owner);

    // Drops everything owned by a component that is going away.
    void Forget(Component* owner);

    // Advances game time by dt and runs what is due, in order of due time. What `gone` says of
    // an owner (its scene is being left) is dropped instead of run.
    void Advance(double dt, const std::function<bool(const Component*)>& gone = {});
    double Now() const { return now_; }
    size_t PendingInvokes() const;
    size_t RunningRoutines() const;

private:
    struct Call {
        Component* owner;
        std::function<void()> fn;
        double due;
        float interval;
        uint64_t seq;
        bool dead = false;
    };
    struct Running {
        Component* owner;
        Routine::Handle handle;
        double due;
        uint64_t frame;  // frame it last waited in; NextFrame resumes on a later one
        bool waitFrame;
        bool dead = false;
    };
    void Resume(Running& r);
    void Compact();

    std::vector<Call> calls_;
    std::vector<Running> routines_;
    double now_ = 0;
    // No live call is due before this (it may be earlier than the first one that is).
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    double firstDue_ = kNever;
    uint64_t frame_ = 0;
    uint64_t seq_ = 0;
    bool dirty_ = false;
    int busy_ = 0;  // > 0 while a call or routine runs
};

}  // namespace pd

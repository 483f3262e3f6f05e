#pragma once
#include <exception>
#include <utility>

#include "platform/time/Coroutine.h"

namespace pd {

// A timed routine: a coroutine that waits on game time. Created suspended; the scheduler
// owns it once started and destroys it when it ends or its component goes.
class Routine {
public:
    struct promise_type {
        double waitSeconds = 0;  // asked for by the last co_await Seconds
        bool waitFrame = false;  // asked for by the last co_await NextFrame
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// co_await Seconds(0.2f): resumes once that much game time has passed.
struct Seconds {
    // Spelled out: clang before 16 cannot make an aggregate from parentheses.
    constexpr explicit Seconds(float s) noexcept : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitSeconds = seconds;
        h.promise().waitFrame = false;
    }
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitSeconds = 0;
        h.promise().waitFrame = true;
    }
    void await_resume() const noexcept {}
};

}  // namespace pd

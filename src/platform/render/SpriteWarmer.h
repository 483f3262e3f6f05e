#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pd {

// One worker thread that decodes the sprite files of a scene about to come while the frames
// go on, in the order they were asked for. A job the frame needs before the worker got to it
// is claimed back and done by the frame itself; one the worker has begun is waited for.
// Without threads (a browser build without shared memory) nothing is warmed: frames decode
// what they draw, as they always do.
class SpriteWarmer {
public:
    class Job {
    public:
        explicit Job(std::function<void()> work) : work_(std::move(work)) {}
        bool Done() const { return state_.load(std::memory_order_acquire) == kDone; }

    private:
        friend class SpriteWarmer;
        static constexpr int kQueued = 0, kRunning = 1, kDone = 2, kClaimed = 3;
        std::function<void()> work_;
        std::atomic<int> state_{kQueued};
    };

    SpriteWarmer() = default;
    ~SpriteWarmer() { Stop(); }
    SpriteWarmer(const SpriteWarmer&) = delete;
    SpriteWarmer& operator=(const SpriteWarmer&) = delete;

    static bool Available();
    void Post(std::shared_ptr<Job> job);
    // For the frame: true when the job is now done (by the worker, waited for if it had begun);
    // false when the frame took it back and must do the work itself.
    bool Finish(Job& job);
    // Drops what has not begun and waits for the one running; the worker ends.
    void Stop();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace pd

/*
 * Runs posted jobs in order on one thread, started by the first accepted Post. The mutex guards
 * the queue and stop flag, while a compare-exchange on the job's state settles whether the worker
 * or Finish's caller gets it.
 */
#include "platform/render/SpriteWarmer.h"

#include <SDL.h>

#include "platform/core/Threads.h"

namespace pd {

bool SpriteWarmer::Available() {
    return kHasThreads && std::thread::hardware_concurrency() > 1;
}

void SpriteWarmer::Post(std::shared_ptr<Job> job) {
    // The job stays kQueued, so a later Finish claims it and returns false.
    if (!Available()) return;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

bool SpriteWarmer::Finish(Job& job) {
    int expected = Job::kQueued;
    if (job.state_.compare_exchange_strong(expected, Job::kClaimed)) return false;
    if (expected == Job::kClaimed) return false;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return job.Done(); });
    return true;
}

void SpriteWarmer::Stop() {
    {
        const std::lock_guard lock(mutex_);
        queue_.clear();
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    const std::lock_guard lock(mutex_);
    // With the old thread joined, a later Post can start another.
    stop_ = false;
}

void SpriteWarmer::Run() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) break;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        int expected = Job::kQueued;
        // Fails when Finish claimed the job first; its queue entry is then skipped.
        if (!job->state_.compare_exchange_strong(expected, Job::kRunning)) continue;
        job->work_();
        {
            // Without the lock, Finish could test Done, miss this store and sleep through the
            // notify.
            const std::lock_guard lock(mutex_);
            job->state_.store(Job::kDone, std::memory_order_release);
        }
        done_.notify_all();
    }
    SDL_TLSCleanup();  // a failed read leaves SDL's error text with the thread
}

}  // namespace pd

/*
 * Runs posted work on one worker thread and delivers its answers on the thread that calls Release.
 * A sequence number ties each entry in entries_ to its item in work_: the worker stores the answer
 * in the entry and marks it done, then Release takes it out and calls it. mutex_ guards both
 * containers but is let go while work or an answer runs, so an answer can post again without
 * deadlock.
 */
#include "platform/ads/ServiceQueue.h"

#include <algorithm>

#include "platform/core/Threads.h"

namespace pd {

ServiceQueue::ServiceQueue(std::function<double()> clock) : clock_(std::move(clock)) {
    if constexpr (kHasThreads) worker_ = std::thread([this] { Run(); });
}

ServiceQueue::~ServiceQueue() {
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workReady_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ServiceQueue::Post(double delay, Work work) {
    const double due = clock_() + std::max(0.0, delay);
    {
        std::lock_guard lock(mutex_);
        const uint64_t seq = nextSeq_++;
        // The entry and its work appear under one lock, so the worker never finishes work that has
        // no entry yet.
        entries_[seq].due = due;
        work_.emplace_back(seq, std::move(work));
    }
    workReady_.notify_one();
}

void ServiceQueue::PostUnwaited(Work work) {
    Post(0, std::move(work));
    std::lock_guard lock(mutex_);
    // Still the entry just posted: sequence numbers are handed out on the main loop only, and only
    // Release erases entries, even finished ones.
    entries_[nextSeq_ - 1].waited = false;
}

uint64_t ServiceQueue::Expect() {
    std::lock_guard lock(mutex_);
    const uint64_t seq = nextSeq_++;
    Entry& e = entries_[seq];
    e.due = clock_();
    e.waited = false;
    e.external = true;
    return seq;
}

void ServiceQueue::Fulfil(uint64_t ticket, Answer answer) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(ticket); it != entries_.end() && it->second.external) {
        it->second.answer = std::move(answer);
        // Nobody needs waking: Release picks an external entry only once it is done.
        it->second.done = true;
    }
}

void ServiceQueue::PostAnswer(double delay, Answer answer) {
    Post(delay, [a = std::move(answer)]() mutable { return std::move(a); });
}

void ServiceQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stop_ || !work_.empty(); });
        // Stopping wins over queued work, so the destructor waits at most for the work already
        // running.
        if (stop_) return;
        auto [seq, work] = std::move(work_.front());
        work_.erase(work_.begin());
        lock.unlock();
        Answer answer = work ? work() : Answer{};
        // Whatever the work captured goes here, off the main loop's lock.
        work = nullptr;
        lock.lock();
        if (auto it = entries_.find(seq); it != entries_.end()) {
            it->second.answer = std::move(answer);
            it->second.done = true;
        }
        answerReady_.notify_all();
    }
}

void ServiceQueue::RunHere(uint64_t seq) {
    Work work;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(work_.begin(), work_.end(),
                               [seq](const auto& w) { return w.first == seq; });
        if (it == work_.end()) return;
        work = std::move(it->second);
        work_.erase(it);
    }
    Answer answer = work ? work() : Answer{};
    work = nullptr;
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(seq); it != entries_.end()) {
        it->second.answer = std::move(answer);
        it->second.done = true;
    }
}

void ServiceQueue::Release() {
    const double now = clock_();
    std::vector<std::pair<double, uint64_t>> due;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [seq, e] : entries_) {
            if (e.due <= now &&
                (e.done || (!e.external && (e.waited || waitForAll_ || !worker_.joinable())))) {
                due.emplace_back(e.due, seq);
            }
        }
    }
    // Equal due times fall back to the sequence number: (1.5, 4), (1.2, 7), (1.5, 2) run as 7, 2,
    // 4.
    std::sort(due.begin(), due.end());
    for (const auto& [when, seq] : due) {
        if (!worker_.joinable()) RunHere(seq);  // nothing to run for an answer fulfilled
        Answer answer;
        {
            std::unique_lock lock(mutex_);
            // A copy: clang before 16 cannot capture a structured binding.
            answerReady_.wait(lock, [&, seq = seq] { return entries_.at(seq).done; });
            answer = std::move(entries_.at(seq).answer);
            entries_.erase(seq);
        }
        if (answer) answer();
    }
}

size_t ServiceQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace pd

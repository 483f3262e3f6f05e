#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace pd {

// The hop between an online service and the main loop. A request's work runs on a worker
// thread and hands back the answer; the main loop releases each answer once its delay has
// passed on the given clock, in order of due time and posting. An answer is never run inside
// the call that posted it, nor inside the Release that was running when it was posted.
// Without threads (the browser build) Release does the due work itself just before its answer.
class ServiceQueue {
public:
    using Answer = std::function<void()>;
    using Work = std::function<Answer()>;

    explicit ServiceQueue(std::function<double()> clock);
    ~ServiceQueue();  // waits for the worker; answers not yet released are dropped
    ServiceQueue(const ServiceQueue&) = delete;
    ServiceQueue& operator=(const ServiceQueue&) = delete;

    // Main loop only.
    void Post(double delay, Work work);
    // An answer that needs no work beyond crossing the worker.
    void PostAnswer(double delay, Answer answer);
    // Work of unknown length (a network call, a file written): its answer is released by the
    // first Release after it is done, which never waits for it.
    void PostUnwaited(Work work);
    // An answer that something outside the queue will give (the browser's fetch, which calls
    // back on the main loop between frames): Fulfil hands it over, and the first Release after
    // that delivers it in its place among the others. Main loop only, both.
    uint64_t Expect();
    void Fulfil(uint64_t ticket, Answer answer);
    // Headless runs wait for those too, so that what arrives in which frame does not depend on
    // how fast a network answered.
    void SetWaitForAll(bool on) { waitForAll_ = on; }
    // Runs the answers that are due; waits for the worker when one is due but not yet done,
    // so a run with a seed does not depend on how the threads were scheduled.
    void Release();
    size_t Pending() const;
    std::thread::id WorkerThread() const { return worker_.get_id(); }

private:
    struct Entry {
        double due = 0;
        Answer answer;
        bool done = false;
        bool waited = true;     // Release waits for it once due
        bool external = false;  // given by Fulfil, never by the worker
    };
    void Run();
    // No worker: runs the work of an entry that is due, posted before now.
    void RunHere(uint64_t seq);

    std::function<double()> clock_;
    mutable std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable answerReady_;
    std::map<uint64_t, Entry> entries_;            // by posting order
    std::vector<std::pair<uint64_t, Work>> work_;  // waiting for the worker
    uint64_t nextSeq_ = 0;
    bool stop_ = false;
    bool waitForAll_ = false;
    std::thread worker_;
};

}  // namespace pd

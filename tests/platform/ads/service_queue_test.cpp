/*
 * Exercises the queue with a clock that the test moves by hand, so due times are reached without
 * sleeping. Work posted to the queue runs on its worker thread and yields an answer, and Release
 * runs the answers that are due on the calling thread. The tests pin down the threads, the order
 * of answers, answers posted during a release, and what becomes of those left when the queue goes.
 */
#include "platform/ads/ServiceQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pd {
namespace {

class Queue : public ::testing::Test {
protected:
    // The queue's clock reads this member through the captured pointer, so time stands still until
    // a test assigns it.
    double now = 0;
    ServiceQueue queue{[this] { return now; }};
    std::vector<std::string> ran;
    void Answer(double delay, std::string name) {
        queue.PostAnswer(delay, [this, name] { ran.push_back(name); });
    }
};

TEST_F(Queue, TheWorkRunsOnTheWorkerAndTheAnswerOnTheMainThreadWhenDue) {
    std::thread::id workThread;
    std::thread::id answerThread;
    queue.Post(0.5, [&] {
        workThread = std::this_thread::get_id();
        return [&] { answerThread = std::this_thread::get_id(); };
    });
    queue.Release();
    now = 0.49;
    queue.Release();
    EXPECT_EQ(answerThread, std::thread::id());
    now = 0.5;
    // The answer is expected from this very call, so a release at the due time may not come back
    // without it.
    queue.Release();
    EXPECT_EQ(workThread, queue.WorkerThread());
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(answerThread, std::this_thread::get_id());
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST_F(Queue, AnswersComeInOrderOfDueTimeThenOfPosting) {
    Answer(0.3, "late");
    Answer(0.1, "first");
    Answer(0.1, "second");
    Answer(0.0, "now");
    now = 1;
    queue.Release();
    // "now" was posted last but is due first; the two answers due at 0.1 keep their posting order.
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "first", "second", "late"}));
}

TEST_F(Queue, AnAnswerPostedWhileReleasingWaitsForTheNextRelease) {
    queue.PostAnswer(0, [this] {
        ran.push_back("outer");
        // Its delay of 0 makes it due at once, and still it has to wait, so answers that post
        // answers cannot keep one release going forever.
        Answer(0, "inner");
    });
    queue.Release();
    EXPECT_EQ(ran, std::vector<std::string>{"outer"});
    queue.Release();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST(QueueLifetime, AnswersNotYetReleasedAreDroppedWithTheQueue) {
    auto held = std::make_shared<int>(0);
    bool ran = false;
    {
        ServiceQueue queue([] { return 0.0; });
        queue.PostAnswer(1.0, [held, &ran] { ran = true; });
        queue.Release();
    }
    EXPECT_FALSE(ran);
    // A count back at 1 shows that the queue destroyed the stored closure and its copy of the
    // pointer, not merely that it never ran it.
    EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace pd

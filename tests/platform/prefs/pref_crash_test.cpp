/*
 * Kills a saving process at a random moment and checks that the preference file it leaves holds
 * one whole frame. Each round forks a child that saves in an endless loop; the parent waits on a
 * pipe for word of the first finished save, sleeps a random delay, kills the child and opens the
 * same folder with a store of its own. The saved values are tied to the frame number, so a mix of
 * two saves shows up as a mismatch.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/prefs/PrefStore.h"
#include "pref_test_support.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

class PrefCrashTest : public test::PrefDirTest {};

// The child plays "frames" as fast as it can, each saving three values that must agree, and
// tells the parent once its first save is on disk.
[[noreturn]] void RunFrames(const fs::path& dir, int readyFd) {
    // The loop ends only with the kill, so this log neither prints nor piles up lines.
    Log log;
    log.SetEcho(false);
    log.SetKeep(false);
    PrefStore store(log);
    store.Open(dir);
    bool told = false;
    for (int frame = 1;; ++frame) {
        store.SetInt("frame", frame);
        store.SetInt("check", -frame);
        store.SetFloat("half", static_cast<float>(frame) * 0.5f);
        store.EndFrame();
        // The count may still be 0 right after EndFrame, as a writer thread does the saving, so
        // this is asked each frame until the byte has gone out.
        if (!told && store.WritesCompleted() > 0) {
            const char byte = 1;
            told = ::write(readyFd, &byte, 1) == 1;
        }
    }
}

TEST_F(PrefCrashTest, AKillAtAnyMomentLeavesTheLastCompleteSave) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    for (int round = 0; round < 20; ++round) {
        const fs::path dir = dir_ / ("round" + std::to_string(round));
        const int delay = delayMicros(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(delay) +
                     " us after the first save");
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            RunFrames(dir, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        pollfd ready{pipeFds[0], POLLIN, 0};
        // A child that dies early closes the pipe, which also makes poll return 1; the SIGKILL
        // check below catches that.
        const bool saved = ::poll(&ready, 1, 10000) == 1;
        ::close(pipeFds[0]);
        if (saved) std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child, SIGKILL);
        // The child is reaped before the check on saved can end the test.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(saved) << "the child never saved";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        PrefStore store(log_);
        ASSERT_TRUE(store.Open(dir)) << test::ReadBytes(dir / "prefs.json");
        EXPECT_FALSE(fs::exists(dir / "prefs.json.bad-1"));
        const int frame = store.GetInt("frame");
        EXPECT_GE(frame, 1);
        EXPECT_EQ(store.GetInt("check"), -frame);
        EXPECT_EQ(store.GetFloat("half"), static_cast<float>(frame) * 0.5f);
        EXPECT_EQ(store.Entries().size(), 3u);
    }
    EXPECT_EQ(test::CountWarnings(log_), 0);
}

}  // namespace
}  // namespace pd

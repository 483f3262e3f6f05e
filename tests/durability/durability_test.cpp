#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "KillSupport.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/prefs/PrefStore.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

using test::EnvInt;

using test::LastSaved;

// Kills the game at random moments while it plays and saves; after every kill the saved file
// must read, the stars and the best score never go down, and whatever the log reported as
// saved before the kill is there.
TEST(Durability, KillsAtRandomMomentsLoseNothingThatWasSaved) {
    const int kills = EnvInt("PADDLEDUNK_KILLS", 25);
    Random random(static_cast<uint64_t>(EnvInt("PADDLEDUNK_KILL_SEED", 1)));
    test::TempDir dir;
    // The log beside the data folder: the game writes no output into its own data.
    const auto data = dir.Path() / "data";
    const auto log = dir.Path() / "run.log";
    std::filesystem::create_directories(data);
    int corruptions = 0, lost = 0, saves = 0;
    long long stars = 0, dunks = 0;
    for (int i = 0; i < kills; ++i) {
        const pid_t pid = test::StartGame({"--headless", "--autoplay", "--scene", "GamePlay",
                                           "--seconds", "100000", "--seed", std::to_string(i + 1),
                                           "--data-dir", data, "--log", log, "--log-saves"});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(random.Range(20, 400)));
        ASSERT_TRUE(test::KillAndReap(pid)) << "the game ended by itself before the kill";

        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            if (entry.path().filename().string().rfind("prefs.json.bad", 0) == 0) ++corruptions;
        }
        const auto saved = LastSaved(log);
        if (!saved.empty()) ++saves;
        Log quiet;
        quiet.SetEcho(false);
        PrefStore store(quiet);
        if (!store.Open(data)) ++corruptions;
        const long long nowStars = store.GetInt("Stars"), nowDunks = store.GetInt("Dunks");
        if (nowStars < stars || nowDunks < dunks) ++lost;
        for (const auto& [key, value] : saved) {
            if ((key == "Stars" || key == "Dunks") && store.GetInt(key) < value) ++lost;
        }
        stars = nowStars;
        dunks = nowDunks;
    }
    std::cout << "kills " << kills << ", runs that reported saves " << saves << ", corruptions "
              << corruptions << ", values lost " << lost << ", stars at the end " << stars
              << ", best score " << dunks << "\n";
    EXPECT_EQ(corruptions, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_GT(stars, 0) << "the runs never saved anything, so the test showed nothing";
}

}  // namespace
}  // namespace pd

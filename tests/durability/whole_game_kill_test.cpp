#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "KillSupport.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/prefs/PrefStore.h"
#include "shop/Store.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

using test::EnvInt;

using Values = std::map<std::string, long long>;

Values ParseSaved(const std::string& line) {
    Values out;
    std::istringstream words(line.substr(12));
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) out[word.substr(0, eq)] = std::atoll(word.c_str() + eq + 1);
    }
    return out;
}

// What one run's log says: each save as it reached the disk, and the stars the player was
// told it earned and paid, in order, so that every save can be held against the ledger.
struct RunLog {
    std::vector<Values> saves;
    std::string lastSaveLine;
    std::vector<size_t> eventsBeforeSave;  // ledger entries logged before each save
    std::vector<long long> ledger;         // the stars after each earning or payment
    int purchases = 0;
};

RunLog ReadRun(const std::filesystem::path& log, long long startStars) {
    RunLog run;
    run.ledger.push_back(startStars);
    std::ifstream in(log);
    std::string line;
    const std::string star = "autoplay: star collected, ", buy = "autoplay: buy ";
    while (std::getline(in, line)) {
        if (line.rfind("prefs saved:", 0) == 0) {
            run.saves.push_back(ParseSaved(line));
            run.lastSaveLine = line;
            run.eventsBeforeSave.push_back(run.ledger.size() - 1);
        } else if (line.rfind(star, 0) == 0) {
            run.ledger.push_back(run.ledger.back() + 1);
        } else if (line.rfind(buy, 0) == 0) {
            const size_t at = line.rfind(" for ");
            run.ledger.push_back(run.ledger.back() - std::atoll(line.c_str() + at + 5));
            ++run.purchases;
        }
    }
    return run;
}

// The store on disk, as a save line would describe it.
std::string ReadDisk(const std::filesystem::path& dir, bool& opened) {
    Log quiet;
    quiet.SetEcho(false);
    PrefStore store(quiet);
    opened = store.Open(dir);
    return PrefStore::DescribeSave(store.Entries());
}

long long Get(const Values& v, const std::string& key) {
    const auto it = v.find(key);
    return it == v.end() ? 0 : it->second;
}

// Kills the whole-game player at random moments while it plays, shops and asks for videos;
// the store on disk must always be one the player could have had.
TEST(WholeGameDurability, KillsOverTheWholeGameKeepTheStoreConsistent) {
    const int kills = EnvInt("PADDLEDUNK_KILLS", 12);
    Random random(static_cast<uint64_t>(EnvInt("PADDLEDUNK_KILL_SEED", 1)));
    test::TempDir dir;
    // The log beside the data folder: the game writes no output into its own data.
    const auto data = dir.Path() / "data";
    const auto log = dir.Path() / "run.log";
    std::filesystem::create_directories(data);
    int problems = 0, purchases = 0, saves = 0;
    Values before;
    auto fault = [&](int kill, const std::string& why) {
        ++problems;
        ADD_FAILURE() << "after kill " << kill << ": " << why;
    };
    for (int i = 0; i < kills; ++i) {
        std::filesystem::remove(log);
        const long long startStars = Get(before, "Stars");
        const pid_t pid = test::StartGame({"--headless", "--autoplay", "--seconds", "100000",
                                           "--seed", std::to_string(i + 1), "--data-dir", data,
                                           "--log", log, "--log-saves"});
        ASSERT_GT(pid, 0);
        // The moment is counted from the game's first log line: on a loaded machine, and more
        // so under the sanitizers, starting alone can take longer than the longest wait.
        for (int waited = 0; waited < 10000; ++waited) {
            std::error_code ec;
            if (std::filesystem::file_size(log, ec) > 0 && !ec) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random.Range(20, 400)));
        ASSERT_TRUE(test::KillAndReap(pid)) << "the game ended by itself before the kill";

        bool opened = false;
        const std::string diskLine = ReadDisk(data, opened);
        const Values disk = ParseSaved(diskLine);
        if (!opened) fault(i + 1, "the store did not read");
        const RunLog run = ReadRun(log, startStars);
        purchases += run.purchases;
        saves += static_cast<int>(run.saves.size());
        // Every save holds stars the player really had, in order: a state of the ledger at or
        // after the one the previous save held, and no later than the log had reached (a star's
        // line may trail its save by a frame, and after the log's last event the kill may have
        // cut that line off: one star more than the ledger's end). The disk holds the last save,
        // or one whose line the kill cut off.
        size_t reached = 0;
        auto holds = [&](long long stars, size_t upTo) {
            for (size_t j = reached; j <= upTo && j < run.ledger.size(); ++j) {
                if (run.ledger[j] == stars) {
                    reached = j;
                    return true;
                }
            }
            return upTo >= run.ledger.size() && stars == run.ledger.back() + 1;
        };
        for (size_t s = 0; s < run.saves.size(); ++s) {
            const long long stars = Get(run.saves[s], "Stars");
            if (!holds(stars, run.eventsBeforeSave[s] + 1)) {
                fault(i + 1, "a save holds " + std::to_string(stars) +
                                 " stars, a total the log never showed then");
            }
        }
        if (diskLine != run.lastSaveLine && !holds(Get(disk, "Stars"), run.ledger.size())) {
            fault(i + 1, "the disk holds " + std::to_string(Get(disk, "Stars")) +
                             " stars, a total the log never showed");
        }
        // Nothing a player won or chose ever goes back.
        if (Get(disk, "Dunks") < Get(before, "Dunks")) fault(i + 1, "the best score went down");
        for (const auto& [key, value] : before) {
            const bool sticky = key == "Agreed" || key == "ConsentSet" ||
                                key.find("Bg") != std::string::npos ||
                                key.find("VideoBtn") != std::string::npos;
            if (sticky && value == 1 && Get(disk, key) != 1) fault(i + 1, key + " went back");
        }
        // A selection always names an owned skin: no press is half saved.
        const std::pair<const char*, const char*> kinds[] = {
            {"BallColor", "BallBg"}, {"CannonColor", "CannonBg"}, {"PaddleColor", "BarBg"}};
        for (const auto& [selection, prefix] : kinds) {
            const long long n = Get(disk, selection);
            if (n > 1 && Get(disk, prefix + std::to_string(n)) != 1) {
                fault(i + 1, std::string(selection) + " names " + prefix + std::to_string(n) +
                                 ", not owned");
            }
        }
        before = disk;
    }
    std::cout << "kills " << kills << ", saves reported " << saves << ", purchases " << purchases
              << ", stars at the end " << Get(before, "Stars") << ", best score "
              << Get(before, "Dunks") << ", problems " << problems << "\n";
    EXPECT_EQ(problems, 0);
    EXPECT_GT(saves, 0) << "the runs never saved anything, so the test showed nothing";
    // A few short runs (or a slow sanitizer build) may not reach the shop; a long series must.
    if (kills >= 100) {
        EXPECT_GT(purchases, 0) << "the player never bought anything";
    }
}

}  // namespace
}  // namespace pd

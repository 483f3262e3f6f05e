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

#include "KillSupport.h"
#include "game/GameRegistry.h"
#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Ui.h"
#include "shop/Store.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

using test::EnvInt;

struct Page {
    const char* tab;
    const char* prefix;
    int count;
};
constexpr Page kPages[] = {
    {"BallTab", "BallBg", 12}, {"CannonTab", "CannonBg", 5}, {"PaddleTab", "BarBg", 5}};
const char* const kSelectionKeys[] = {"BallColor", "CannonColor", "PaddleColor"};
constexpr int kStartStars = 1000;  // less than the whole catalogue: some presses are refused

// The prices the real shop panel shows, read the way the shop reads them.
std::map<std::string, int> ShopPrices() {
    test::TempDir data;
    EngineConfig config;
    config.assetDir = PADDLEDUNK_TEST_ASSETS;
    config.dataDir = data.Path();
    Runtime engine(config);
    engine.GetLog().SetEcho(false);
    RegisterGame(engine);
    engine.Init();
    std::map<std::string, int> prices;
    if (!engine.GetScene().LoadSceneFromJson(
            R"({"scene": "Prices", "objects": [{"name": "Canvas",
            "components": {"Canvas": {}}, "children": [{"template": "ShopPanel"}]}]})",
            "prices.json")) {
        return prices;
    }
    engine.GetScene().EndOfFrame();
    const Store* store = engine.GetScene().Find("ShopPanel")->GetComponent<Store>();
    for (const Page& page : kPages) {
        for (int i = 2; i <= page.count; ++i) {
            const std::string name = page.prefix + std::to_string(i);
            const SceneObject* item = store->FindItem(name);
            const Text* text = item && item->ChildCount() == 2 && item->Child(1)->Child(0)
                                   ? item->Child(1)->Child(0)->GetComponent<Text>()
                                   : nullptr;
            const auto price = text ? Store::ParsePrice(text->GetText()) : std::nullopt;
            if (price) prices[name] = *price;
        }
    }
    return prices;
}

// A shopper who opens the shop and then, every few frames, picks a tab or an item of the tab
// on screen: most presses buy or select, some are refused for want of stars.
std::string ShopperScript(uint64_t seed) {
    Random random(seed);
    std::ostringstream out;
    out << "1 click ShopBtn\n";  // once the menu has settled
    int tab = 0;
    double t = 1.3;
    for (int i = 0; i < 3000; ++i, t += 0.05) {
        if (random.Range(0, 4) == 0) {
            tab = random.Range(0, 3);
            out << t << " click " << kPages[tab].tab << "\n";
        } else {
            out << t << " click " << kPages[tab].prefix << random.Range(1, kPages[tab].count + 1)
                << "\n";
        }
    }
    return out.str();
}

// What the store on disk must hold whenever the game is stopped: the stars spent are the
// prices of the items owned, each paid once; an offer's key is there exactly when its item
// was bought; every selection names an owned skin. Empty when all holds.
std::string Inconsistency(const PrefStore& store, const std::map<std::string, int>& prices) {
    std::ostringstream why;
    long long spent = 0;
    for (const auto& [item, price] : prices) {
        const int owned = store.GetInt(item);
        if (owned == 1) spent += price;
        const std::string_view video = Store::ItemVideo(item);
        if (!video.empty() && store.GetInt(std::string(video)) != owned) {
            why << item << " is " << owned << " but its offer " << video << " is "
                << store.GetInt(std::string(video)) << "; ";
        }
    }
    if (kStartStars - store.GetInt("Stars") != spent) {
        why << "stars " << store.GetInt("Stars") << " after spending " << spent << "; ";
    }
    for (int k = 0; k < 3; ++k) {
        const int selected = store.GetInt(kSelectionKeys[k]);
        if (selected == 0) continue;  // the shop has not started yet
        const std::string item = kPages[k].prefix + std::to_string(selected);
        if (store.GetInt(item) != 1)
            why << kSelectionKeys[k] << " names " << item << " not owned; ";
    }
    return why.str();
}

using test::LastSaved;

int SaveCount(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.rfind("prefs saved:", 0) == 0;
    return n;
}

std::set<std::string> Owned(const PrefStore& store, const std::map<std::string, int>& prices) {
    std::set<std::string> owned;
    for (const auto& [item, _] : prices) {
        if (store.GetInt(item) == 1) owned.insert(item);
    }
    return owned;
}

// Kills the game at random moments while a scripted player buys and selects skins; after every
// kill the store must be whole: no purchase half saved, none lost once it was on disk.
TEST(ShopDurability, KillsWhileShoppingNeverLeaveAPurchaseHalfSaved) {
    const int kills = EnvInt("PADDLEDUNK_SHOP_KILLS", 5);
    Random random(static_cast<uint64_t>(EnvInt("PADDLEDUNK_KILL_SEED", 1)));
    const std::map<std::string, int> prices = ShopPrices();
    ASSERT_EQ(prices.size(), 19u) << "every item but the first of each page has a price";

    test::TempDir dir;
    // The log and the script beside the data folder: the game writes no output into its data.
    const auto data = dir.Path() / "data";
    const auto log = dir.Path() / "run.log";
    const auto script = dir.Path() / "shopper.txt";
    int broken = 0, lost = 0, purchases = 0;
    for (int i = 0; i < kills; ++i) {
        // Every run shops from a fresh store, so each one buys while it is killed.
        std::filesystem::remove(data / "prefs.json");
        {
            Log quiet;
            quiet.SetEcho(false);
            PrefStore seed(quiet);
            seed.Open(data);
            seed.SetInt("Stars", kStartStars);
            seed.SetInt("Agreed", 1);  // no privacy or consent question over the menu
            seed.SetInt("ConsentSet", 1);
            seed.SetInt("LoggedInToLeaderBoard", 1);
            seed.Flush();
        }
        std::ofstream(script) << ShopperScript(static_cast<uint64_t>(i + 1));
        std::filesystem::remove(log);
        const pid_t pid =
            test::StartGame({"--scene", "MainMenu", "--seconds", "1000", "--signin", "accept",
                             "--data-dir", data, "--script", script, "--log", log, "--log-saves"},
                            /*dummyWindow=*/true);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(random.Range(1500, 3500)));
        // Every other kill lands just after a save, when the next save of a press split over
        // two frames would still be on its way.
        if (i % 2 == 1) {
            const int saves = SaveCount(log);
            for (int waited = 0; waited < 1000 && SaveCount(log) == saves; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(random.Range(0, 12)));
        }
        ASSERT_TRUE(test::KillAndReap(pid)) << "the game ended by itself before the kill";

        Log quiet;
        quiet.SetEcho(false);
        PrefStore store(quiet);
        ASSERT_TRUE(store.Open(data));
        const std::string why = Inconsistency(store, prices);
        if (!why.empty()) {
            ++broken;
            ADD_FAILURE() << "after kill " << i + 1 << ": " << why;
        }
        // Whatever the game reported as on disk before the kill is there.
        for (const auto& [key, value] : LastSaved(log)) {
            if (prices.count(key) && value == 1 && store.GetInt(key) != 1) ++lost;
        }
        purchases += static_cast<int>(Owned(store, prices).size());
    }
    std::cout << "kills " << kills << ", skins bought and kept " << purchases
              << ", inconsistent stores " << broken << ", purchases lost " << lost << "\n";
    EXPECT_EQ(lost, 0);
    EXPECT_GT(purchases, 0) << "the shopper never bought anything, so the test showed nothing";
}

}  // namespace
}  // namespace pd

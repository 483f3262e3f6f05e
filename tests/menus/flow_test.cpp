#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/EngineFixture.h"

namespace pd::test {
namespace {

// The game binary from a fresh install, as a player meets it.
class FirstLaunch : public ::testing::Test {
protected:
    std::string Run(const std::string& args) {
        const std::string cmd = std::string(PADDLEDUNK_BINARY) + " --headless --data-dir " +
                                (dir_.Path() / "data").string() + " --log " + Path("run.log") +
                                " --dump-state " + Path("state.json") + " " + args +
                                " > /dev/null 2>&1";
        // std::system waits for the process to end, so the log and the dump are complete when they
        // are read.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(Path("run.log"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    nlohmann::json Dump() {
        std::ifstream in(Path("state.json"));
        return nlohmann::json::parse(in);
    }
    bool Active(const std::string& name) {
        // Kept in a local because the loop walks a reference into it; a temporary would be
        // destroyed before the first pass.
        const nlohmann::json dump = Dump();
        for (const auto& o : dump["objects"]) {
            if (o["name"] == name) return o["active"];
        }
        return false;
    }
    std::string Path(const std::string& file) { return (dir_.Path() / file).string(); }
    // The temporary stream closes at the end of the statement, so the script is on disk before the
    // next Run().
    void Script(const std::string& text) { std::ofstream(Path("script.txt")) << text; }
    TempDir dir_;
};

TEST_F(FirstLaunch, StartsOnTheMenuWithTheAgreementUp) {
    Run("--seconds 3");
    EXPECT_EQ(Dump()["scene"], "MainMenu");
    EXPECT_TRUE(Active("AgreePolicyPopup"));
    EXPECT_EQ(Dump()["counters"]["MainMenu.ExitIsOk"], false);
}

TEST_F(FirstLaunch, AgreePlayAndComeHome) {
    // The loading screen waits while the interstitial covers it, 1 s here.
    Script("0.5 click YesAgreed\n1 click Accept\n1.5 click PlayBtn\n4.5 click Close\n");
    Run("--seconds 6.4 --script " + Path("script.txt"));
    EXPECT_EQ(Dump()["scene"], "LoadingScene");
    Run("--seconds 6.7 --script " + Path("script.txt"));
    EXPECT_EQ(Dump()["scene"], "GamePlay");
    EXPECT_EQ(Dump()["prefs"]["Agreed"], 1);
    EXPECT_EQ(Dump()["prefs"]["ConsentSet"], 1);

    // This process's first loading screen shows an interstitial and the leaderboard invites
    // the player to join; both are answered as a player would.
    Script("0.5 click PlayBtn\n3.5 click Close\n5.7 click NotNow\n6 click HomeButton\n");
    const std::string log = Run("--seconds 7 --script " + Path("script.txt"));
    EXPECT_EQ(Dump()["scene"], "MainMenu");
    EXPECT_FALSE(Active("AgreePolicyPopup"));
    EXPECT_EQ(Dump()["counters"]["MainMenu.ExitIsOk"], true);
    EXPECT_NE(log.find("GamePlay\n"), std::string::npos);
}

}  // namespace
}  // namespace pd::test

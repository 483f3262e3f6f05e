/*
 * Runs the built game as a child process and judges it by what it leaves behind: its log, handed
 * back as one string, and a JSON dump of its state, parsed afresh at each query. A test writes its
 * input script first, then calls Run, and only then asks Dump or Object, because both read the
 * file that run wrote.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/EngineFixture.h"

namespace pd::test {
namespace {

// The game binary as a player's machine runs it, headless, with nobody touching the screen.
class HeadlessRun : public ::testing::Test {
protected:
    std::string Run(const std::string& args) {
        const std::string cmd = std::string(PADDLEDUNK_BINARY) + " --headless --data-dir " +
                                (dir_.Path() / "data").string() + " --log " + LogFile() +
                                " --dump-state " + DumpFile() + " " + args + " > /dev/null 2>&1";
        // A nonzero exit status fails the test but does not stop it, so the log is still read and
        // returned.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(LogFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // An absent or empty dump makes parse throw, which gtest reports as a failure.
    nlohmann::json Dump() {
        std::ifstream in(DumpFile());
        return nlohmann::json::parse(in);
    }
    nlohmann::json Object(const std::string& name) {
        const nlohmann::json dump = Dump();
        for (const auto& o : dump["objects"]) {
            if (o["name"] == name) return o;
        }
        // Indexing this null by key or position yields null again, so a missing object fails the
        // caller's comparison instead of crashing.
        return nullptr;
    }
    std::string LogFile() { return (dir_.Path() / "run.log").string(); }
    std::string DumpFile() { return (dir_.Path() / "state.json").string(); }
    TempDir dir_;
};

TEST_F(HeadlessRun, UntouchedMatchEndsInAGameOverWithTheLauncherOff) {
    // The invitation holds the match until it is answered; the court itself is never touched.
    std::ofstream(dir_.Path() / "answer.txt") << "4 click NotNow\n";
    const std::string log = Run("--scene GamePlay --seconds 120 --seed 3 --script " +
                                (dir_.Path() / "answer.txt").string());
    const size_t over = log.find("Game Over\n");
    ASSERT_NE(over, std::string::npos);
    int losses = 0;
    // Only losses logged before the game over count; searching from at + 1 steps past the match
    // just found.
    for (size_t at = log.find("Life Number is "); at != std::string::npos && at < over;
         at = log.find("Life Number is ", at + 1)) {
        ++losses;
    }
    EXPECT_EQ(losses, 3);
    EXPECT_EQ(Dump()["scene"], "GamePlay");
    EXPECT_EQ(Object("BallGenerate")["components"][0]["enabled"], false);
    EXPECT_EQ(Dump()["counters"]["FloorBallFree.Counter"], 0);
}

TEST_F(HeadlessRun, ATapAfterTheGameOverStartsTheNextRound) {
    std::ofstream(dir_.Path() / "tap.txt") << "4 click NotNow\n60 tap 540 900\n";
    // The run ends one second after the tap at 60, so the dump shows the new round near its start,
    // with three lives.
    const std::string log = Run("--scene GamePlay --seconds 61 --seed 3 --script " +
                                (dir_.Path() / "tap.txt").string());
    ASSERT_NE(log.find("Game Over\n"), std::string::npos);
    EXPECT_NE(log.find("MultiplePress\n"), std::string::npos);
    EXPECT_EQ(Object("DunksCountNumber")["text"], "0");
    EXPECT_EQ(Object("BallGenerate")["components"][0]["enabled"], true);
    EXPECT_EQ(Dump()["counters"]["FloorBallFree.Counter"], 3);
}

TEST_F(HeadlessRun, TheGameBootsIntoTheMenuWithItsPersistentParts) {
    const std::string log = Run("--seconds 2 --seed 3");
    EXPECT_EQ(Dump()["scene"], "MainMenu");
    // A missing key also reads as null, so this fails for an absent counter too.
    EXPECT_NE(Dump()["counters"]["SoundManager.instance"], nullptr);
    EXPECT_GT(Dump()["counters"]["CameraPropertiesCheck.cameraSize"].get<double>(), 0);
    EXPECT_EQ(log.find("no SoundManager"), std::string::npos);
    EXPECT_EQ(log.find("no MobAdsNetwork"), std::string::npos);
}

}  // namespace
}  // namespace pd::test

/*
 * Checks that a recorded run of the game can be played again to the same end. Each test starts the
 * binary as a child process with --record, starts it again with --script on the recording and the
 * same seed and length, and compares the state dumps the two runs leave behind. The last test uses
 * the same comparison for a run with and without a screenshot. The recordings are also parsed here
 * in the test process, to show that they hold real input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app/InputScript.h"
#include "platform/app/Subprocess.h"

namespace pd {
namespace {

using test::Subprocess;

// Gives each test a folder of its own for recordings, dumps and data folders, removed again when
// the test ends.
class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep the folder unique, even when tests run
        // in several processes at once.
        dir_ = std::filesystem::temp_directory_path() /
               ("pd_replay_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A headless run on a data folder of its own; returns its state dump.
    nlohmann::json Run(const std::string& label, std::vector<std::string> extra) {
        // The label names both the data folder and the dump, so it must differ between the runs of
        // one test. A replay sharing the recorded run's folder would start from the preferences
        // that run had saved.
        const auto data = dir_ / ("data_" + label);
        const auto dump = dir_ / (label + ".json");
        std::vector<std::string> args = {PADDLEDUNK_BINARY, "--headless",   "--data-dir",
                                         data.string(),     "--dump-state", dump.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = Subprocess::Run(args,
                                       {{"PADDLEDUNK_ASSETS", PADDLEDUNK_TEST_ASSETS},
                                        {"SDL_VIDEODRIVER", "dummy"},
                                        {"SDL_AUDIODRIVER", "dummy"}},
                                       dir_);
        // A failed run is noted without stopping, as the fatal assertions of the test library can
        // only be used in functions returning void.
        EXPECT_EQ(r.exitCode, 0) << label << ": " << r.err;
        std::ifstream in(dump);
        // A missing dump is reported under its label here, before the parser could fail on an
        // empty stream with a less useful message.
        if (!in) {
            ADD_FAILURE() << label << " wrote no dump";
            return {};
        }
        return nlohmann::json::parse(in);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Everything but the clock, which may stand a frame apart.
    static void ExpectSameState(const nlohmann::json& recorded, const nlohmann::json& replayed) {
        EXPECT_EQ(recorded["scene"], replayed["scene"]);
        EXPECT_EQ(recorded["counters"], replayed["counters"]);
        EXPECT_EQ(recorded["prefs"], replayed["prefs"]);
        // Fatal, because the loop indexes both lists with the same i and needs them equally long.
        ASSERT_EQ(recorded["objects"].size(), replayed["objects"].size());
        for (size_t i = 0; i < recorded["objects"].size(); ++i) {
            // Compared one by one so that a failure names the object that differs instead of
            // printing two whole scenes.
            EXPECT_EQ(recorded["objects"][i], replayed["objects"][i])
                << "object " << recorded["objects"][i]["path"];
        }
    }

    std::filesystem::path dir_;
};

// Parses a recording and returns its actions; the text goes to the caller for use in failure
// messages. If parsing fails, the failure is noted and the list is empty, so callers can loop over
// it without a check.
std::vector<ScriptAction> Recorded(const std::string& file, std::string& text) {
    std::ifstream in(file);
    text.assign(std::istreambuf_iterator<char>(in), {});
    std::string error;
    auto script = InputScript::Parse(text, file, error);
    EXPECT_TRUE(script) << error;
    return script ? script->Actions() : std::vector<ScriptAction>{};
}

TEST_F(Replay, AutoplayedMatchReplaysFromItsRecording) {
    const auto recorded = Run("record", {"--autoplay", "--scene", "GamePlay", "--seconds", "30",
                                         "--seed", "1", "--record", Path("match.txt")});
    std::string text;
    const auto actions = Recorded(Path("match.txt"), text);
    EXPECT_NE(text.find("# seed 1\n"), std::string::npos) << text.substr(0, 200);
    // The player's finger went down and moved the paddle about.
    int presses = 0, moves = 0;
    for (const auto& a : actions) {
        // The comparison adds 1 when it is true and 0 when not, which counts the actions of each
        // kind.
        presses += a.kind == ScriptAction::Kind::Press;
        moves += a.kind == ScriptAction::Kind::Move;
    }
    EXPECT_GE(presses, 1);
    // Guards against a recording that replays well only because almost nothing happened in it.
    EXPECT_GT(moves, 100);

    // There is no --autoplay here: the input comes from the recording, while scene, length and
    // seed repeat those of the first run.
    const auto replayed = Run("replay", {"--scene", "GamePlay", "--seconds", "30", "--seed", "1",
                                         "--script", Path("match.txt")});
    ExpectSameState(recorded, replayed);
}

TEST_F(Replay, ScriptedTapsAndBackKeyRecordAsTheyPlayed) {
    // Taps, a drag and the back key (which pauses and resumes the match), recorded from a
    // script and then played from the recording.
    std::ofstream(Path("hand.txt")) << "0.5 press 540 1500\n0.8 move 700 1500\n1.2 move 300 1500\n"
                                       "1.6 release\n2 back\n2.5 tap 540 960\n3 back\n"
                                       "3.2 tap 200 1500\n4 press 900 1500\n4.5 release\n";
    // Both options at once: the run is driven by the script and recorded as it goes, so rec.txt is
    // the game's own account of hand.txt.
    const auto recorded =
        Run("record", {"--scene", "GamePlay", "--seconds", "6", "--seed", "3", "--script",
                       Path("hand.txt"), "--record", Path("rec.txt")});
    std::string text;
    int backs = 0;
    for (const auto& a : Recorded(Path("rec.txt"), text)) {
        backs += a.kind == ScriptAction::Kind::Back;
    }
    // The script presses back at 2 and at 3 seconds, so a lost or doubled key shows up as a count
    // other than 2.
    EXPECT_EQ(backs, 2) << text;
    const auto replayed = Run("replay", {"--scene", "GamePlay", "--seconds", "6", "--seed", "3",
                                         "--script", Path("rec.txt")});
    ExpectSameState(recorded, replayed);
}

// The built-in player through a first start: the agreement, the first loading screen's
// interstitial (which holds the game while it shows) and the leaderboard's invitation.
TEST_F(Replay, AWholeGameWithAnAdAndTheInvitationReplaysFromItsRecording) {
    // No --scene is given, so the run begins where the game itself begins instead of in the match.
    const auto recorded = Run(
        "record", {"--autoplay", "--seconds", "40", "--seed", "5", "--record", Path("game.txt")});
    const auto replayed =
        Run("replay", {"--seconds", "40", "--seed", "5", "--script", Path("game.txt")});
    std::string text;
    // The returned actions are not needed; the call checks that the recording parses and fetches
    // its text for the message below.
    Recorded(Path("game.txt"), text);
    ExpectSameState(recorded, replayed);
    // Equal states alone would also hold if both runs had stuck in a menu, so the recorded one
    // must have reached the match.
    EXPECT_EQ(recorded["scene"], "GamePlay") << text.substr(0, 400);
}

// A picture taken of a headless run is only looked at: the run plays out as without it.
TEST_F(Replay, AScreenshotLeavesAnAutoplayedRunAsItIs) {
    // Both runs share these arguments, which leaves the screenshot options as the only difference
    // between them apart from their own folders.
    const std::vector<std::string> run = {"--autoplay", "--scene", "GamePlay", "--seconds",
                                          "30.5",       "--seed",  "1"};
    const auto plain = Run("plain", run);
    std::vector<std::string> shot = run;
    for (const std::string& a :
         {std::string("--screenshot"), Path("shot.png"), std::string("--at"), std::string("0")}) {
        shot.push_back(a);
    }
    ExpectSameState(plain, Run("shot", shot));
}

}  // namespace
}  // namespace pd

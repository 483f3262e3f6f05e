#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/PrefStore.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

// One file of each preference format the game has shipped; a new format adds its file here and
// keeps the old ones, so a player's save from any release still loads.
const std::filesystem::path kGolden = std::filesystem::path(__FILE__).parent_path() / "golden";

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the game with the built-in player on a copy of a golden save; returns its log.
std::string PlayOn(const std::filesystem::path& golden, const std::filesystem::path& data,
                   double seconds) {
    std::filesystem::create_directories(data);
    std::filesystem::copy_file(golden, data / "prefs.json");
    const auto log = data.parent_path() / "run.log";
    const std::string command = std::string(PADDLEDUNK_BINARY) +
                                " --headless --autoplay --seed 2 --seconds " +
                                std::to_string(seconds) + " --data-dir '" + data.string() +
                                "' --log '" + log.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadText(log);
}

// A save of the first format: the agreement, stars, skins bought and won by video, the
// selections, the best score and the sound switches all survive a session of the current game.
TEST(GoldenSaves, FirstFormatLoadsWithEveryValueKept) {
    test::TempDir dir;
    const std::string log = PlayOn(kGolden / "format1.json", dir.Path() / "data", 40);
    // Agreed and consented already: no popup asks again, and the chosen skins are worn.
    EXPECT_EQ(log.find("answer YesAgreed"), std::string::npos);
    EXPECT_EQ(log.find("answer Accept"), std::string::npos);
    EXPECT_NE(log.find("autoplay: match 1 with ball 10, cannon 1, paddle 2"), std::string::npos);

    Log quiet;
    quiet.SetEcho(false);
    PrefStore store(quiet);
    ASSERT_TRUE(store.Open(dir.Path() / "data"));
    for (const char* owned :
         {"Agreed", "ConsentSet", "BallBg1", "BallBg3", "BallBg10", "BallVideoBtn10", "BarBg1",
          "BarBg2", "CannonBg1", "LoggedInToLeaderBoard"}) {
        EXPECT_EQ(store.GetInt(owned), 1) << owned;
    }
    // The switches start as saved (music off, sounds on); each press of the player flips one.
    const auto presses = [&](const std::string& button) {
        int n = 0;
        for (auto at = log.find("autoplay: press " + button + "\n"); at != std::string::npos;
             at = log.find("autoplay: press " + button + "\n", at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(store.GetInt("BGSoundStatusIsOff"), 1 - presses("BGSoundOnOff") % 2);
    EXPECT_EQ(store.GetInt("SoundStatusIsOff"), presses("SoundOnOff") % 2);
    EXPECT_EQ(store.GetInt("BallColor"), 10);
    EXPECT_EQ(store.GetInt("CannonColor"), 1);
    EXPECT_EQ(store.GetInt("PaddleColor"), 2);
    EXPECT_FLOAT_EQ(store.GetFloat("CameraSize"), 9.070093f);
    EXPECT_GE(store.GetInt("Stars"), 1234);  // the match may add some, the menu spends none
    EXPECT_GE(store.GetInt("Dunks"), 187);
}

// A save from a newer release is left byte for byte as it was, and the reason is logged.
TEST(GoldenSaves, NewerFormatIsLeftUntouched) {
    test::TempDir dir;
    const std::string log = PlayOn(kGolden / "format2.json", dir.Path() / "data", 20);
    EXPECT_EQ(ReadText(dir.Path() / "data" / "prefs.json"), ReadText(kGolden / "format2.json"));
    EXPECT_NE(log.find("newer than this build's"), std::string::npos);
    EXPECT_NE(log.find("left it untouched"), std::string::npos);
    // The player is told, and gets past the message to play.
    EXPECT_NE(log.find("told the player the save is from a newer version"), std::string::npos);
    EXPECT_NE(log.find("autoplay: answer NewerSaveOkBtn"), std::string::npos);
}

// The message as a script and a state dump see it: shown on the menu until its button is
// clicked by name, the save untouched either way.
TEST(GoldenSaves, NewerFormatMessageIsInTheStateAndClosesByName) {
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "clicked" : "left open");
        test::TempDir dir;
        const auto data = dir.Path() / "data";
        std::filesystem::create_directories(data);
        std::filesystem::copy_file(kGolden / "format2.json", data / "prefs.json");
        std::ofstream(dir.Path() / "script.txt") << (click ? "1 click NewerSaveOkBtn\n" : "");
        const auto dump = dir.Path() / "state.json";
        const std::string command = std::string(PADDLEDUNK_BINARY) +
                                    " --headless --seconds 2 --data-dir '" + data.string() +
                                    "' --script '" + (dir.Path() / "script.txt").string() +
                                    "' --dump-state '" + dump.string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const nlohmann::json state = nlohmann::json::parse(ReadText(dump), nullptr, false);
        ASSERT_TRUE(state.is_object());
        std::optional<bool> popup;
        std::string title;
        for (const auto& o : state["objects"]) {
            const std::string path = o.value("path", "");
            if (path == "Popups/NewerSavePopup") popup = o["active"].get<bool>();
            if (path == "Popups/NewerSavePopup/Box/Title") title = o.value("text", "");
        }
        EXPECT_EQ(popup, std::optional<bool>(!click));
        EXPECT_EQ(title, "SAVED BY A NEWER VERSION");
        EXPECT_EQ(ReadText(data / "prefs.json"), ReadText(kGolden / "format2.json"));
    }
}

}  // namespace
}  // namespace pd

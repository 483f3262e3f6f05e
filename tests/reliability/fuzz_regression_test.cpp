// Replays every input the fuzzers once broke a loader with, or an earlier fix was about
// (fuzz/regressions/<target>/), so ordinary builds keep them fixed. The checks are the fuzz
// drivers' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "../../fuzz/LoaderChecks.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

// A target's inputs, sorted. A missing or empty folder fails the test that asked: a moved or
// misspelt folder would otherwise pass with nothing checked.
std::vector<fs::path> Regressions(const char* target) {
    const fs::path dir = fs::path(__FILE__).parent_path() / "../../fuzz/regressions" / target;
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file()) out.push_back(e.path());
    }
    if (ec) ADD_FAILURE() << dir << " cannot be listed: " << ec.message();
    if (out.empty()) ADD_FAILURE() << dir << " holds no input to replay";
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FuzzRegressions, PreferenceFiles) {
    test::TempDir scratch;
    for (const auto& file : Regressions("fuzz_prefs")) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = fuzz::Slurp(file);
        // An empty string means the check found nothing wrong; otherwise the text it returned
        // appears in the failure.
        EXPECT_EQ(fuzz::CheckPrefsText(bytes), "");
        // All inputs go through the same folder path, so it is shared from one file to the next.
        EXPECT_EQ(fuzz::CheckPrefsFile(bytes, scratch.Path() / "data"), "");
    }
}

TEST(FuzzRegressions, SceneFiles) {
    for (const auto& file : Regressions("fuzz_scene")) {
        SCOPED_TRACE(file.filename().string());
        // No result is compared here: playing the scene through to the end is itself the test.
        fuzz::PlayScene(fuzz::Slurp(file), PADDLEDUNK_TEST_ASSETS);
    }
}

TEST(FuzzRegressions, SettingsFiles) {
    test::TempDir scratch;
    for (const auto& file : Regressions("fuzz_settings")) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = fuzz::Slurp(file);
        EXPECT_EQ(fuzz::CheckSettingsText(bytes), "");
        // The text check comes first, then the same bytes are used in a run with a data folder and
        // the test assets.
        fuzz::PlaySettings(bytes, scratch.Path() / "data", PADDLEDUNK_TEST_ASSETS);
    }
}

TEST(FuzzRegressions, InputScripts) {
    for (const auto& file : Regressions("fuzz_script")) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(fuzz::CheckScript(fuzz::Slurp(file)), "");
    }
}

TEST(FuzzRegressions, LeaderboardFiles) {
    for (const auto& file : Regressions("fuzz_leaderboard")) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(fuzz::CheckScoresText(fuzz::Slurp(file)), "");
    }
}

}  // namespace
}  // namespace pd

/*
 * Checks the readers and checkers of option values: seeds, durations, window sizes, output paths
 * and the data folder. Most tests walk a table whose rows pair an input with the value it must
 * give or with a refusal, and a failing row prints its input. Refusals come back as text, so an
 * empty message means the value was accepted. The path and folder tests make real files, links and
 * folders under a temporary root, since spelling alone cannot tell where a path leads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/app/DataFolder.h"
#include "platform/app/OptionChecks.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

TEST(OptionChecks, SeedsAreDecimalNumbersThatFit) {
    const struct {
        const char* text;
        std::optional<uint64_t> seed;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"", std::nullopt},
        {"1e3", std::nullopt},
        {" 7", std::nullopt},
        {"0x10", std::nullopt},
    };
    // 18446744073709551615 is 2^64 - 1, the largest uint64_t; the row after it is one more and
    // must be refused, not wrapped round to 0.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ParseSeed(c.text, error), c.seed) << c.text;
        // The error is filled exactly when there is no seed, so a seed of 0 is never mistaken for
        // a refusal.
        EXPECT_EQ(error.empty(), c.seed.has_value()) << c.text;
    }
}

TEST(OptionChecks, SecondsAreFiniteAndAtMostAYear) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // The limit itself still passes; one second more is among the refused values below.
    for (double ok : {0.001, 1.0, kMaxRunSeconds})
        EXPECT_EQ(CheckSeconds("--seconds", ok, false), "");
    // NaN compares false with every number, so a check that only asks "too small or too large?"
    // would let it through.
    for (double bad : {0.0, -1.0, nan, inf, -inf, 1e308, kMaxRunSeconds + 1}) {
        EXPECT_NE(CheckSeconds("--seconds", bad, false), "") << bad;
    }
    // The last argument says whether zero will do: 0.0 is refused above with false and accepted
    // here with true, while NaN is refused with either.
    EXPECT_EQ(CheckSeconds("--at", 0.0, true), "");
    EXPECT_NE(CheckSeconds("--at", nan, true), "");
}

TEST(OptionChecks, WindowSizesAreTwoWholeNumbersOfPixelsInReason) {
    const struct {
        const char* text;
        int w, h;  // 0: refused
    } cases[] = {
        {"1080x1920", 1080, 1920}, {"64x64", 64, 64}, {"63x100", 0, 0}, {"100x99999", 0, 0},
        {"1080X1920", 0, 0},       {"1080x", 0, 0},   {"x1920", 0, 0},  {"-5x100", 0, 0},
        {"100x100x3", 0, 0},       {"", 0, 0},
    };
    for (const auto& c : cases) {
        // Refused rows expect both sizes still at 0, so a half-read text such as "1080x" must not
        // leave its 1080 in w.
        int w = 0, h = 0;
        const std::string error = ParseWindowSize(c.text, w, h);
        EXPECT_EQ(error.empty(), c.w > 0) << c.text;
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
}

TEST(OptionChecks, NoOutputMayLandOnAFileOfTheDataFolder) {
    test::TempDir root;
    const fs::path data = root.Path() / "data";
    fs::create_directories(data / "sub");
    std::ofstream(data / "prefs.json") << "{}";
    fs::create_symlink(data / "prefs.json", root.Path() / "link");
    // A hard link is the same file under a second name: nothing in its path leads to the data
    // folder, yet writing to it would change prefs.json.
    fs::create_hard_link(data / "prefs.json", root.Path() / "hard");
    fs::create_symlink(data, root.Path() / "data-link");
    // The target does not exist, so a check that only looks at existing files would miss that
    // writing here creates data/not-yet.
    fs::create_symlink(data / "not-yet", root.Path() / "dangling");
    fs::create_symlink(root.Path() / "game.log", root.Path() / "elsewhere-link");
    const struct {
        fs::path out;
        bool refused;
    } cases[] = {
        {data / "prefs.json", true},
        {data / "new-file", true},
        {data / "sub" / "x.png", true},
        {data / ".." / "data" / "prefs.json", true},
        {root.Path() / "link", true},
        {root.Path() / "hard", true},
        {root.Path() / "data-link" / "settings.json", true},
        {root.Path() / "dangling", true},        // a link is never written through
        {root.Path() / "elsewhere-link", true},  // not even to a harmless place
        {root.Path() / "data-link" / ".." / "data" / "new", true},
        {root.Path() / "", true},  // a folder
        {root.Path() / "game.log", false},
        {root.Path() / "missing-folder" / "x", false},  // the write will say it cannot
        {root.Path() / "datafile", false},              // shares a prefix, not a folder
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckOutputPath("--log", c.out, data).empty(), !c.refused) << c.out;
    }
    EXPECT_NE(CheckOutputPath("--log", data / "prefs.json", data).find("data folder"),
              std::string::npos);
}

// Empty and relative values count as unset; the folder is made the user's alone. (No row
// reaches the password database: that one is the machine's own home, see tests/hostile.)
TEST(DataFolder, ComesFromTheFirstAbsoluteBaseAndIsPrivate) {
    test::TempDir root;
    const std::string xdg = (root.Path() / "xdg").string(), home = (root.Path() / "home").string();
    const struct {
        const char* xdgValue;
        const char* homeValue;
        fs::path expected;
    } cases[] = {
        {xdg.c_str(), home.c_str(), fs::path(xdg) / "Game" / "Game"},
        {"", home.c_str(), fs::path(home) / ".local/share/Game/Game"},
        {"relative", home.c_str(), fs::path(home) / ".local/share/Game/Game"},
        {xdg.c_str(), nullptr, fs::path(xdg) / "Game" / "Game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string error;
        // The lookup is passed in, so the rows need not change the process's own environment;
        // nullptr stands for a variable that is not set.
        const fs::path dir = DefaultDataFolder("Game", error, [&](const char* var) {
            return std::string(var) == "XDG_DATA_HOME" ? c.xdgValue
                   : std::string(var) == "HOME"        ? c.homeValue
                                                       : nullptr;
        });
        EXPECT_EQ(dir, c.expected);
        EXPECT_TRUE(error.empty()) << error;
        ASSERT_TRUE(fs::is_directory(dir));
        // Rows one and four, and two and three, lead to the same folder, so the later of each pair
        // finds it already made and must still end with rwx for the owner and nothing for others.
        EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    fs::path out;
    EXPECT_EQ(AbsoluteDataDir("", out), "--data-dir must name a folder; it is empty");
    // The returned text is the error, the path comes through out, and a relative name is taken
    // from the current folder.
    EXPECT_EQ(AbsoluteDataDir("rel/d", out), "");
    EXPECT_EQ(out, fs::current_path() / "rel/d");
}

}  // namespace
}  // namespace pd

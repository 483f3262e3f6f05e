#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "support/EngineFixture.h"

namespace pd {
namespace {

int Count(const std::string& text, const std::regex& line) {
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), line),
                                          std::sregex_iterator()));
}

// From a first start the built-in player gets through every screen by taps alone: the
// agreement, matches begun from the play button, the shop, the settings in the match, and a
// skin it chose worn in a later match.
TEST(WholeGameAutoplay, PlaysThroughMenuShopAndMatchesFromAFirstStart) {
    test::TempDir dir;
    const auto log = dir.Path() / "run.log";
    const std::string command = std::string(PADDLEDUNK_BINARY) +
                                " --headless --autoplay --seconds 1800 --seed 1 --data-dir '" +
                                (dir.Path() / "data").string() + "' --log '" + log.string() +
                                "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    EXPECT_EQ(Count(text, std::regex("autoplay: answer YesAgreed")), 1);
    EXPECT_GE(Count(text, std::regex("autoplay: press PlayBtn\n")), 3);
    EXPECT_GE(Count(text, std::regex("autoplay: match \\d+ with")), 3);
    EXPECT_GE(Count(text, std::regex("autoplay: press HomeButton")), 2);
    EXPECT_GE(Count(text, std::regex(
                              "autoplay: press SettingsBtn\n(.*\n)*?autoplay: press MaskingImage")),
              1);

    // A bought ball is the one the next match starts with.
    std::smatch bought;
    ASSERT_TRUE(std::regex_search(text, bought, std::regex("autoplay: buy BallBg(\\d+) for \\d+")));
    const std::string after = bought.suffix();
    EXPECT_TRUE(std::regex_search(
        after, std::regex("autoplay: match \\d+ with ball " + bought[1].str() + ",")));
    EXPECT_EQ(text.find("gave up waiting"), std::string::npos);
}

}  // namespace
}  // namespace pd

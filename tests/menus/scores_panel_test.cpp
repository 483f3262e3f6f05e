#include <SDL_image.h>

#include <algorithm>
#include <string>

#include "menus/MenuScene.h"
#include "platform/render/Image.h"

namespace pd::test {
namespace {

const std::string kBoard = "CgkI7pL2k9YeEAIQAQ";  // settings.json

class ScoresPanel : public MenuScene {
protected:
    void StartAnswered() {
        Prefs().SetInt("Agreed", 1);
        Prefs().SetInt("ConsentSet", 1);
        SetOptions("fill", "accept");
        StartMenu();
    }
    int BoardsShown() { return Count(Games().Calls(), "ShowLeaderboardUI(" + kBoard + ")"); }
};

// The hint tells the player to use the sign-in button at the top, which stays up over the
// panel; once that sign-in lands, the panel offers the board instead, without being reopened.
TEST_F(ScoresPanel, SignedOutItHintsSignedInItOpensTheBoardEvenWhenTheSignInEndsOverIt) {
    PD_NEEDS_NETWORK();
    Prefs().SetInt("Dunks", 12);
    StartAnswered();
    Press("LeaderboardBtn");
    Frames(1);
    EXPECT_TRUE(Shown("Hint"));
    EXPECT_FALSE(Shown("WorldBoardBtn"));
    EXPECT_EQ(TextOf(Find("Best")), "Best  12");

    Press("LoginButton");
    Advance(kDelay + 0.05);
    ASSERT_TRUE(LeaderBoardController::playServicesLogined);
    EXPECT_EQ(Prefs().GetInt("LoggedInToLeaderBoard"), 1);
    EXPECT_FALSE(Shown("Hint"));
    EXPECT_TRUE(Shown("WorldBoardBtn"));
    EXPECT_EQ(TextOf(Find("Best")), "Best  12");

    GetEngine().Audio().ClearEvents();
    Press("WorldBoardBtn");
    EXPECT_EQ(BoardsShown(), 1);
    EXPECT_TRUE(Sounded("buttonClick"));
    EXPECT_EQ(Count(Games().Calls(), "ReportScore(" + kBoard + ", 12)"), 2)
        << "the board's own action submits the best first, as after the sign-in";

    // A later visit, signed in from the start: the board at once, no hint.
    Relaunch();
    SetOptions("fill", "accept");
    StartMenu();
    Advance(kDelay + 0.05);
    Press("LeaderboardBtn");
    Frames(1);
    EXPECT_FALSE(Shown("Hint"));
    EXPECT_TRUE(Shown("WorldBoardBtn"));
}

double Luminance(uint32_t abgr) {
    auto channel = [](uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(abgr & 0xff) + 0.7152 * channel((abgr >> 8) & 0xff) +
           0.0722 * channel((abgr >> 16) & 0xff);
}

// The signed-in button is one picture of its own, drawn untinted; its icon must stand out from
// its disc as icons are asked to (a contrast of 3 or more over a good part of the middle).
TEST_F(ScoresPanel, TheSignedInButtonIsArtWhoseIconStandsOutFromItsDisc) {
    PD_NEEDS_NETWORK();
    Prefs().SetInt("LoggedInToLeaderBoard", 1);
    StartAnswered();
    Advance(kDelay + 0.05);
    ASSERT_TRUE(Shown("ShowLeaderBoardPopUpButton"));
    SceneObject& button = Get("ShowLeaderBoardPopUpButton");
    const auto* image = button.GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->color, Color::White());
    EXPECT_EQ(button.ChildCount(), 0u) << "no icon laid over a plain disc";

    const std::string file =
        std::string(PADDLEDUNK_TEST_ASSETS) + "/sprites/" + image->sprite.path + ".png";
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr) << file << ": " << IMG_GetError();
    SDL_Surface* art = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(art, nullptr);
    // The middle of the disc: its lightest tone and how much of it is far darker.
    std::vector<double> tones;
    const auto* px = static_cast<const uint32_t*>(art->pixels);
    for (int y = art->h / 5; y < art->h * 4 / 5; ++y) {
        for (int x = art->w / 5; x < art->w * 4 / 5; ++x) {
            const uint32_t p = px[y * art->pitch / 4 + x];
            if ((p >> 24) > 200) tones.push_back(Luminance(p));
        }
    }
    SDL_FreeSurface(art);
    ASSERT_FALSE(tones.empty());
    std::sort(tones.begin(), tones.end());
    const double light = tones[tones.size() * 9 / 10];
    const auto contrasting = std::count_if(
        tones.begin(), tones.end(), [&](double l) { return (light + 0.05) / (l + 0.05) >= 3.0; });
    EXPECT_GE(contrasting * 10, static_cast<long>(tones.size())) << "the icon is lost on the disc";
}

}  // namespace
}  // namespace pd::test

#include <fnmatch.h>

#include <fstream>
#include <set>

#include "menus/LoadingScene.h"
#include "menus/MenuScene.h"
#include "platform/app/StateDump.h"

namespace pd::test {
namespace {

namespace fs = std::filesystem;

// The browser's page brings the files its list names only after the menu's first frame. Here
// the game runs on a copy of the baked assets without them, as such a page does until they
// arrive.
class WithoutLaterFiles : public MenuScene {
protected:
    void SetUp() override {
        MenuScene::SetUp();
        std::ifstream list(PADDLEDUNK_LATER_FILES);
        ASSERT_TRUE(list) << PADDLEDUNK_LATER_FILES;
        for (std::string line; std::getline(list, line);) {
            if (!line.empty() && line[0] != '#') patterns_.push_back(line);
        }
        const fs::path from = PADDLEDUNK_TEST_ASSETS;
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            if (!entry.is_regular_file()) continue;
            const std::string rel = entry.path().lexically_relative(from).generic_string();
            bool later = false;
            for (const std::string& p : patterns_) {
                if (fnmatch(p.c_str(), rel.c_str(), FNM_PATHNAME) == 0) {
                    later = true;
                    matched_.insert(p);
                }
            }
            if (later) {
                later_.push_back(rel);
            } else {
                Link(rel);
            }
        }
        config_.assetDir = first_.Path();
        Relaunch();
    }

    void Link(const std::string& rel) {
        fs::create_directories((first_.Path() / rel).parent_path());
        fs::create_symlink(fs::path(PADDLEDUNK_TEST_ASSETS) / rel, first_.Path() / rel);
    }
    // The page writes them where the game reads its assets.
    void Arrive() {
        for (const std::string& rel : later_) Link(rel);
        GetEngine().SetAssetsArriving(false);
    }

    // Every picture the scene's objects show or hide, found among the files the menu has.
    void ExpectPicturesPresent(const std::string& when) {
        const Json dump = StateDump::Capture(GetEngine());
        for (const Json& o : dump["objects"]) {
            if (!o["sprite"].is_string()) continue;
            const std::string sprite = o["sprite"];
            EXPECT_TRUE(fs::exists(first_.Path() / "sprites" / (sprite + ".png")))
                << when << ": " << o["path"] << " shows \"" << sprite << "\"";
        }
    }

    TempDir first_;
    std::vector<std::string> patterns_;
    std::vector<std::string> later_;
    std::set<std::string> matched_;
};

TEST_F(WithoutLaterFiles, TheMenuItsPanelsAndTheLoadingScreenNeedNoneOfThem) {
    // A pattern that names no file (a picture renamed) would quietly put it back in the first
    // download.
    for (const std::string& p : patterns_) EXPECT_TRUE(matched_.contains(p)) << p;

    Prefs().SetInt("Stars", 500);
    StartMenu();
    ExpectPicturesPresent("the agreement");
    Press("YesAgreed");
    Advance(3);  // the fireworks start two seconds in
    ExpectPicturesPresent("the menu");

    Press("ShopBtn");
    Frames(1);
    for (const char* tab : {"BallTab", "CannonTab", "PaddleTab"}) {
        Press(tab);
        Frames(1);
        ExpectPicturesPresent(tab);
    }
    Press("BarBg3");  // a purchase: its burst and its sound
    Frames(2);
    ExpectPicturesPresent("a purchase");
    Advance(1);
    Press("PanalClose");
    Press("SettingsBtn");
    Frames(1);
    ExpectPicturesPresent("the settings");
    Press("LeaderboardBtn");
    Advance(1);
    ExpectPicturesPresent("the boards");
    Press("LeaderboardPanalClose");
    Frames(1);

    GetEngine().SetAssetsArriving(true);
    Press("PlayBtn");
    Advance(2);
    ASSERT_EQ(GetScene().Name(), "LoadingScene");
    ExpectPicturesPresent("the loading screen");
    EXPECT_FALSE(LogContains("audio: no clip")) << "a sound the menu played is a later file";
    EXPECT_TRUE(Sounded("Purchase"));
    EXPECT_TRUE(Sounded("FireWorks"));
}

TEST_F(WithoutLaterFiles, TheLoadingScreenWaitsForThemThenFillsItsBarAndOpensTheMatch) {
    Prefs().SetInt("Agreed", 1);
    Prefs().SetInt("ConsentSet", 1);
    StartMenu();
    Advance(1);
    GetEngine().SetAssetsArriving(true);
    Press("PlayBtn");
    Advance(10);
    EXPECT_EQ(GetScene().Name(), "LoadingScene");
    EXPECT_EQ(Fill("fillbar_velko"), 0.f);
    for (const auto& id : MobAdsNetwork::instance->InterstitialIds) {
        EXPECT_EQ(Count(Ads().Calls(), "Show(" + id + ")"), 0) << "no ad before the bar moves";
    }
    EXPECT_EQ(LogCount("LoadingScene: waiting for the game's files"), 1);

    Arrive();
    Advance(2.2);
    EXPECT_GT(Fill("fillbar_velko"), 0.4f);
    Ads().CloseFullScreenAd();
    Advance(2.2);
    ASSERT_EQ(GetScene().Name(), "GamePlay");
    AnswerPopups();
    Advance(20);  // balls land, bounce and score: their sounds are among the later files
    EXPECT_FALSE(LogContains("audio: no clip"));
    EXPECT_TRUE(Sounded("BallSoundEffect"));
}

}  // namespace
}  // namespace pd::test

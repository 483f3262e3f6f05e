#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundManager.h"
#include "common/PrefKeys.h"
#include "match/DunksCounter.h"
#include "match/MatchScene.h"
#include "platform/audio/AudioSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RectTransform.h"

namespace pd::test {
namespace {

// The clips that sounded on the effects channel since the last clear.
std::vector<std::string> Effects(Engine& engine) {
    std::vector<std::string> clips;
    const std::string channel = SoundManager::instance->effectSource.Get()->Path();
    for (const SoundEvent& e : engine.Audio().Events()) {
        if (e.object == channel && e.kind != SoundEvent::Kind::Stop) clips.push_back(e.clip);
    }
    return clips;
}

TEST_F(MatchScene, TheGameOverCardComesWithTheGameOverAndGoesWithTheRestart) {
    Prefs().SetInt(PrefKeys::Dunks, 41);
    EXPECT_EQ(Find("GameOver"), nullptr);
    TapScreen();  // dismisses the hint; a tap at the game over will restart
    LoseBalls(2);
    EXPECT_EQ(Find("GameOver"), nullptr) << "lives remain";
    DunksCounter::DunksCount = 2147483647;
    LoseBall();
    Advance(0.3);
    ASSERT_NE(Find("GameOver"), nullptr);
    EXPECT_EQ(TextOf("Score"), "2147483647");
    EXPECT_EQ(TextOf("Best"), "41");
    EXPECT_EQ(TextOf("TapAgain"), "tap to play again");
    EXPECT_EQ(Alpha("Pointer"), 1.f) << "with the hint";

    TapScreen();
    ASSERT_TRUE(LogHas("MultiplePress"));
    EXPECT_EQ(Find("GameOver"), nullptr);

    // A tap the round's rules refuse (no drag in the round) leaves the card up.
    LoseBalls(3);
    ASSERT_NE(Find("GameOver"), nullptr);
    EXPECT_EQ(TextOf("Score"), "0");
    TapScreen();
    EXPECT_EQ(LogCount("MultiplePress"), 1);
    EXPECT_NE(Find("GameOver"), nullptr);
}

// The last loss shows the hearts panel while the game-over card comes up: on every phone shape
// the panel stays clear of the card, and where a screen leaves no room it is drawn under it.
TEST_F(MatchScene, TheHeartsPanelNeverCoversTheGameOverCard) {
    LoseBalls(2);
    Advance(1.3);  // the panel of the second loss has gone
    LoseBall();
    Advance(0.3);
    ASSERT_NE(Find("GameOver"), nullptr);
    ASSERT_NE(Find("Hearts"), nullptr) << "still showing the last loss";
    const auto& order = Get("Canvas").Children();
    EXPECT_LT(std::find(order.begin(), order.end(), &Get("Hearts")),
              std::find(order.begin(), order.end(), &Get("GameOver")))
        << "the card is drawn over the panel";
    for (const auto& [w, h] : {std::pair{1080, 1920}, {1080, 2340}, {1080, 2520}, {720, 1280}}) {
        GetEngine().SetScreenSize(w, h);
        const auto panel = Get("Hearts").GetComponent<RectTransform>()->ScreenRect();
        const auto card = Get("GameOver").GetComponent<RectTransform>()->ScreenRect();
        EXPECT_GT(panel.y, card.y + card.h) << w << "x" << h << ": the panel reaches the card";
    }
}

// The saved best before the round, the round's score before its dunks, the dunks (0: a one-point
// ball, 1: the two-point ball), and what the card then shows.
struct BestCase {
    const char* what;
    int best, score;
    std::vector<int> dunks;
    bool newBest;
    const char* shownBest;
    friend void PrintTo(const BestCase& c, std::ostream* os) { *os << c.what; }
};

class NewBestOnTheCard : public MatchScene, public ::testing::WithParamInterface<BestCase> {};

TEST_P(NewBestOnTheCard, ShowsOnlyWhenTheRoundRaisedTheSavedBest) {
    const BestCase& c = GetParam();
    Prefs().SetInt(PrefKeys::Dunks, c.best);
    StartMatch();
    DunksCounter::DunksCount = c.score;
    for (int kind : c.dunks) {
        SceneObject& ball = MakeBall(kind, Get("DunksCount1").Position() + Vec3{0, 0.05f, 0});
        Frames(3);
        GetScene().Destroy(&ball);
    }
    LoseBalls(3);
    ASSERT_NE(Find("GameOver"), nullptr);
    EXPECT_EQ(TextOf("Best"), c.shownBest);
    EXPECT_EQ(Find("NewBest") != nullptr, c.newBest);
    if (c.newBest) {
        EXPECT_EQ(TextOf("NewBestText"), "New best!");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, NewBestOnTheCard,
    ::testing::Values(BestCase{"no dunk", 3, 0, {}, false, "3"},
                      BestCase{"the best only reached", 5, 4, {0}, false, "5"},
                      BestCase{"the best passed by one", 5, 4, {0, 0}, true, "6"},
                      // The best grows by the dunk's points: 10 and 9 + 2 give 12 on the card.
                      BestCase{"a two-point dunk past the best", 10, 9, {1}, true, "12"}));

// After a round that raised the best, the next one has to raise it again to earn the words.
TEST_F(MatchScene, TheNextRoundMustRaiseTheBestAgainForNewBest) {
    TapScreen();  // dismisses the hint, so the tap at the game over restarts
    for (int i = 0; i < 2; ++i) {
        SceneObject& ball = MakeBall(0, Get("DunksCount2").Position() + Vec3{0, 0.05f, 0});
        Frames(3);
        GetScene().Destroy(&ball);
    }
    LoseBalls(3);
    ASSERT_NE(Find("NewBest"), nullptr);
    EXPECT_EQ(TextOf("Best"), "2");
    TapScreen();
    ASSERT_TRUE(LogHas("MultiplePress"));
    EXPECT_EQ(Find("NewBest"), nullptr);
    LoseBalls(3);
    ASSERT_NE(Find("GameOver"), nullptr);
    EXPECT_EQ(Find("NewBest"), nullptr) << "this round scored nothing";
}

TEST_F(MatchScene, TheSmallLivesFollowEveryLifeLostAndWon) {
    auto full = [&] {
        int n = 0;
        for (const char* life : {"Life1", "Life2", "Life3"}) n += Alpha(life) == 1.f ? 1 : 0;
        return n;
    };
    EXPECT_EQ(full(), 3);
    LoseBall();
    Advance(0.3);
    EXPECT_EQ(full(), 2);
    EXPECT_EQ(Alpha("Life3"), 0.25f);
    Advance(1.0);  // past the panel's 1.2 s, before the next ball can land
    EXPECT_EQ(Find("Hearts"), nullptr);
    EXPECT_EQ(full(), 2) << "still shown with the hearts panel gone";
    Get("HeartShowLife").SetPosition({0, 1, 0});
    Teleport(NextBall(), {0, 1.1f, 0});
    Frames(3);
    EXPECT_EQ(full(), 3);
}

// A life lost, the game over and a heart won back each sound once, on the effects channel
// that the sound switch mutes.
TEST_F(MatchScene, LosingALifeTheGameOverAndAHeartAreHeard) {
    GetEngine().Audio().ClearEvents();
    LoseBall();
    Advance(0.3);
    EXPECT_EQ(Effects(GetEngine()), (std::vector<std::string>{"LoseLife"}));

    GetEngine().Audio().ClearEvents();
    Get("HeartShowLife").SetPosition({0, 1, 0});
    Teleport(NextBall(), {0, 1.1f, 0});
    Frames(3);
    EXPECT_EQ(Effects(GetEngine()), (std::vector<std::string>{"HeartPickup"}));
    Advance(0.2);  // and the heart lands in its slot with a sound of its own
    EXPECT_EQ(Effects(GetEngine()), (std::vector<std::string>{"HeartPickup", "HeartRefill"}));

    LoseBalls(2);
    GetEngine().Audio().ClearEvents();
    LoseBall();
    Advance(0.3);
    EXPECT_EQ(Effects(GetEngine()), (std::vector<std::string>{"GameOver"}));
}

// The hearts panel shows a loss plainly; a heart won back lights its rim, and the heart pops in
// over a halo at its slot when it lands. A loss right after puts the plain look back.
TEST_F(MatchScene, AHeartWonBackLooksUnlikeALifeLost) {
    LoseBall();
    ASSERT_NE(Find("Hearts"), nullptr);
    EXPECT_EQ(Find("GainRim"), nullptr);
    Advance(0.3);
    EXPECT_EQ(Find("GainRim"), nullptr) << "a loss keeps the plain panel";
    EXPECT_EQ(Find("GainGlow"), nullptr);
    Advance(0.95);  // past the panel's 1.2 s, before the next ball can land
    ASSERT_EQ(Find("Hearts"), nullptr);

    Get("HeartShowLife").SetPosition({0, 1, 0});
    Teleport(NextBall(), {0, 1.1f, 0});
    Frames(2);
    ASSERT_EQ(FloorBallFree::Counter, 3);
    EXPECT_NE(Find("GainRim"), nullptr);
    EXPECT_EQ(Find("GainGlow"), nullptr) << "not before the heart lands";
    Advance(0.21);
    ASSERT_NE(Find("GainGlow"), nullptr);
    SceneObject& slot = Get("HeartEmpty3");
    EXPECT_EQ(Get("GainGlow").LocalPosition().x, slot.LocalPosition().x);
    EXPECT_GT(slot.LocalScale().x, 1.2f) << "the heart lands from larger";
    Advance(0.4);
    EXPECT_EQ(slot.LocalScale().x, 1.f);

    LoseBall();  // within the panel's time: the loss shows plainly again
    Advance(0.3);
    EXPECT_NE(Find("Hearts"), nullptr);
    EXPECT_EQ(Find("GainRim"), nullptr);
    EXPECT_EQ(Find("GainGlow"), nullptr);
}

// The hearts panel is hidden by its controller's start; the frame that loads the match must not
// be drawn before that, or the panel flashes.
TEST_F(MatchScene, NoDrawnFrameShowsTheMatchBeforeItHasStarted) {
    struct Watch : Presenter {
        Runtime* engine = nullptr;
        int drawn = 0, panelShown = 0;
        void Present() override {
            if (engine->GetScene().Name() != "GamePlay") return;
            ++drawn;
            panelShown += engine->GetScene().Find("Hearts") != nullptr;
        }
    } watch;
    watch.engine = &GetEngine();
    GetEngine().SetPresenter(&watch);
    StartMatch();
    Frames(3);
    GetEngine().SetPresenter(nullptr);
    EXPECT_GE(watch.drawn, 3);
    EXPECT_EQ(watch.panelShown, 0);
}

}  // namespace
}  // namespace pd::test

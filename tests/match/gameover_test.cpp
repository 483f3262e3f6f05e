#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "common/PrefKeys.h"
#include "match/DunksCounter.h"
#include "match/MatchScene.h"
#include "platform/audio/AudioSystem.h"
#include "platform/prefs/PrefStore.h"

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

    LoseBalls(2);
    GetEngine().Audio().ClearEvents();
    LoseBall();
    Advance(0.3);
    EXPECT_EQ(Effects(GetEngine()), (std::vector<std::string>{"GameOver"}));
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

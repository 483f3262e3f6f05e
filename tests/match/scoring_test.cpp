/*
 * Checks how a dunk turns into points, a popup, a vibration and a stored best score. The tests
 * send hand-made balls through Dunk and compare the static DunksCounter::DunksCount, the stored
 * PrefKeys::Dunks and the texts in the scene. Kind 0 is worth one point and kind 1 two. Starting
 * values must be written before the dunk, because the best changes according to how the new score
 * compares with it.
 */
#include <climits>

#include "common/PrefKeys.h"
#include "match/DunksCounter.h"
#include "match/LifeController.h"
#include "match/MatchScene.h"
#include "platform/device/Device.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Sprite.h"

namespace pd::test {
namespace {

class Scoring : public MatchScene {
protected:
    void SetUp() override {
        MatchScene::SetUp();
        // With the launcher off, the balls from MakeBall are the ones in play and no launched ball
        // disturbs the counts.
        Launcher().SetEnabled(false);
    }
    std::string PopupSprite() {
        SceneObject* popup = Find("HintNumber");
        return popup ? popup->GetComponent<Sprite>()->SpriteName() : "";
    }
};

TEST_F(Scoring, AnOrdinaryBallScoresOneAndTheTwoPointBallTwo) {
    const int vibrations = GetEngine().GetDevice().Vibrations();
    SceneObject& one = MakeBall(0, {0, 4, 0});
    Dunk(one, "DunksCount1");
    EXPECT_EQ(DunksCounter::DunksCount, 1);
    EXPECT_EQ(TextOf("DunksCountNumber"), "1");
    EXPECT_EQ(PopupSprite(), "Gameplay/+1");
    EXPECT_NEAR(Find("HintNumber")->Position().x, -3.86103f, 1e-4);
    EXPECT_EQ(GetEngine().GetDevice().Vibrations(), vibrations + 1);
    Advance(1.1);
    EXPECT_EQ(Find("HintNumber"), nullptr) << "the popup is gone after its second";

    SceneObject& two = MakeBall(1, {0, 4, 0});
    Dunk(two, "DunksCount2");
    EXPECT_EQ(DunksCounter::DunksCount, 3);
    EXPECT_EQ(PopupSprite(), "Gameplay/+2");
    EXPECT_NEAR(Find("HintNumber")->Position().x, 3.86103f, 1e-4);
    // The same ball entering again scores again.
    Teleport(two, {0, 4, 0});
    Frames(2);
    Dunk(two, "DunksCount2");
    EXPECT_EQ(DunksCounter::DunksCount, 5);
}

TEST_F(Scoring, PopupRisesFadesAndGoes) {
    Dunk(MakeBall(0, {0, 4, 0}), "DunksCount1");
    SceneObject& popup = Get("HintNumber");
    Advance(0.5);
    EXPECT_GT(popup.Position().y, 0.f);
    EXPECT_FLOAT_EQ(SceneLookup::ColorOf(&popup)->GetColor().a, 1.f);
    // 0.5 + 0.42 = 0.92 s: almost faded out, yet short of the one second after which the popup is
    // gone, so the reference still holds.
    Advance(0.42);
    EXPECT_LT(SceneLookup::ColorOf(&popup)->GetColor().a, 0.01f);
    EXPECT_NEAR(popup.Position().y, 1.36f, 0.05f);
}

// The best grows by the dunk's points while the round is above it, never to the round's score.
TEST_F(Scoring, BestScoreGrowsByThePointsOfEachDunkAboveIt) {
    struct Case {
        int best, score, kind;
        // First case: 9 plus a two-point ball is 11, above the best of 10, so the best grows by 2
        // to 12, not to 11. Second case: 4 + 1 = 5 only equals the best, which stays.
        int scoreAfter, bestAfter;
    } cases[] = {{10, 9, 1, 11, 12}, {5, 4, 0, 5, 5}, {5, 5, 0, 6, 6}, {0, 0, 0, 1, 1}};
    for (const Case& c : cases) {
        Prefs().SetInt(PrefKeys::Dunks, c.best);
        DunksCounter::DunksCount = c.score;
        SceneObject& ball = MakeBall(c.kind, {0, 4, 0});
        Dunk(ball);
        EXPECT_EQ(DunksCounter::DunksCount, c.scoreAfter) << c.best << "/" << c.score;
        EXPECT_EQ(Prefs().GetInt(PrefKeys::Dunks), c.bestAfter) << c.best << "/" << c.score;
        GetScene().Destroy(&ball);
        Frames(1);
    }
    EXPECT_EQ(TextOf("BestScore"), "1");
}

TEST_F(Scoring, CountsStopAtTheLargestIntInsteadOfWrapping) {
    // Two points on INT_MAX - 1 would pass the limit by one, for the score and for the best alike.
    Prefs().SetInt(PrefKeys::Dunks, INT_MAX - 1);
    DunksCounter::DunksCount = INT_MAX - 1;
    Dunk(MakeBall(1, {0, 4, 0}));
    EXPECT_EQ(DunksCounter::DunksCount, INT_MAX);
    EXPECT_EQ(Prefs().GetInt(PrefKeys::Dunks), INT_MAX);
}

TEST_F(Scoring, ALostBallScoresNothing) {
    SceneObject& ball = MakeBall(0, {0, 4, 0});
    ball.SetTag("Untagged");
    Dunk(ball);
    EXPECT_EQ(DunksCounter::DunksCount, 0);
    EXPECT_EQ(Find("HintNumber"), nullptr);
}

TEST_F(MatchScene, TheBestScoreShowsWhenTheMatchStarts) {
    // Written before StartMatch, since the label has to be right without a single dunk.
    Prefs().SetInt(PrefKeys::Dunks, 42);
    StartMatch();
    EXPECT_EQ(TextOf("BestScore"), "42");
    EXPECT_EQ(TextOf("DunksCountNumber"), "0");
}

}  // namespace
}  // namespace pd::test

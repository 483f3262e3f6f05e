/*
 * Checks the life of a star: when it comes, when it can be collected, what collecting does and
 * when it goes. Stars().StarsShow holds the ids of the stars handed out; a collected star leaves
 * it, while an expired one stays as a stale id, so a lookup through GetScene().Get may return
 * null. The total lives in PrefKeys::Stars. StarScene stops the launcher so that no lost ball
 * interferes, and the last test uses MatchScene directly because it needs balls to be lost.
 */
#include <algorithm>
#include <climits>

#include "common/PrefKeys.h"
#include "match/LifeController.h"
#include "match/MatchScene.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PrefStore.h"

namespace pd::test {
namespace {

class StarScene : public MatchScene {
protected:
    void SetUp() override {
        MatchScene::SetUp();
        Launcher().CancelInvokes();  // a round that runs without balls: nothing is lost
    }
    // Game time at which each of the first n stars comes.
    std::vector<double> StarTimes(int n) {
        std::vector<double> times;
        size_t listed = Stars().StarsShow.size();
        const double start = GetEngine().Time().time;
        // Four stars take at most about 4 + 3 * 15 = 49 s, so the 60 s cap leaves room for them;
        // if stars stop coming, the loop ends and the caller's size check fails instead of the
        // test hanging. A new star is noticed by the list growing, which works because expired
        // stars stay listed.
        while (static_cast<int>(times.size()) < n && GetEngine().Time().time - start < 60) {
            Frames(1);
            if (Stars().StarsShow.size() > listed) {
                times.push_back(GetEngine().Time().time - start);
                listed = Stars().StarsShow.size();
            }
        }
        return times;
    }
    SceneObject& SpawnStar() {
        // StarGen appends to StarsShow, so the newest star is at the back.
        Stars().StarGen();
        Frames(1);
        return *GetScene().Get(Stars().StarsShow.back());
    }
};

TEST_F(StarScene, TheFirstStarComesAfterFourSecondsThenAtOneFixedInterval) {
    const std::vector<double> t = StarTimes(4);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NEAR(t[0], 4.0, 0.05);
    // The interval may be anything from 10 to 15 s, so the first gap serves as the measure for the
    // later ones. The 0.05 allows for times being read at whole frames.
    const double interval = t[1] - t[0];
    EXPECT_GE(interval, 10.0 - 0.05);
    EXPECT_LE(interval, 15.0 + 0.05);
    EXPECT_NEAR(t[2] - t[1], interval, 0.05);
    EXPECT_NEAR(t[3] - t[2], interval, 0.05);
    for (ObjectId id : Stars().StarsShow) {
        // Stars last eight seconds and come at least ten apart, so the earlier ids are stale by
        // now and only a living star has a position to check.
        if (SceneObject* s = GetScene().Get(id)) {
            EXPECT_LE(std::abs(s->Position().x), 2.f);
            EXPECT_GE(s->Position().y, -0.45f);
            EXPECT_LE(s->Position().y, 2.86f);
        }
    }
}

TEST_F(StarScene, AStarIsCollectableOnlyWhileLargeAndGoesAfterEightSeconds) {
    SceneObject& star = SpawnStar();
    const ObjectId id = star.Id();
    auto collectable = [&] { return star.GetComponent<PolygonCollider>()->IsEnabled(); };
    // Running total of the steps: 0.4 s too small, 0.7 s collectable, 7.2 s still collectable, 7.7
    // s too small again, 8.1 s gone. The lambda reads the star through a reference, so it must not
    // be called after the last step; the id is used there instead.
    Advance(0.4);
    EXPECT_FALSE(collectable());
    Advance(0.3);
    EXPECT_TRUE(collectable());
    Advance(6.5);  // 7.2 s: shrinking, still above half
    EXPECT_TRUE(collectable());
    Advance(0.5);
    EXPECT_FALSE(collectable());
    Advance(0.4);
    EXPECT_EQ(GetScene().Get(id), nullptr);
    EXPECT_NE(std::find(Stars().StarsShow.begin(), Stars().StarsShow.end(), id),
              Stars().StarsShow.end())
        << "an expired star stays listed";
}

TEST_F(StarScene, ABallCollectsAStarOnce) {
    Prefs().SetInt(PrefKeys::Stars, 7);
    SceneObject& star = SpawnStar();
    Advance(1.1);
    SceneObject& ball = MakeBall(0, star.Position() + Vec3{0, 0.05f, 0});
    Frames(2);
    EXPECT_EQ(Prefs().GetInt(PrefKeys::Stars), 8);
    EXPECT_EQ(TextOf("StarCount"), "8");
    EXPECT_TRUE(Stars().StarsShow.empty());
    // The collected star's object is still there, but invisible and without a collider. That is
    // why putting the ball back on the same spot adds nothing and the total stays at 8.
    EXPECT_EQ(SceneLookup::ColorOf(&star)->GetColor().a, 0.f);
    EXPECT_EQ(star.GetComponent<PolygonCollider>(), nullptr);
    Teleport(ball, star.Position() + Vec3{0, 0.05f, 0});
    Frames(3);
    EXPECT_EQ(Prefs().GetInt(PrefKeys::Stars), 8);
}

// A star placed by the schedule on a ball in flight is not collected at its first step, when
// it is still a fifth of its size: whether or not that step falls in the next frame.
TEST_F(StarScene, AStarMadeOnABallIsNotCollectedBeforeItHasGrown) {
    for (int offset : {0, 1}) {
        SceneObject& ball = MakeBall(0, {0, 1, 0});
        Frames(offset);
        // Instantiated directly from StarBones, because the test has to choose the place, which
        // StarGen takes no argument for.
        SceneObject* star = GetScene().Instantiate(Stars().StarBones, ball.Position());
        ASSERT_NE(star, nullptr);
        Frames(2);
        EXPECT_EQ(Prefs().GetInt(PrefKeys::Stars), 0) << "offset " << offset;
        // Collecting removes the collider, so finding it still there shows that the star was left
        // alone.
        EXPECT_NE(star->GetComponent<PolygonCollider>(), nullptr) << "offset " << offset;
        GetScene().Destroy(ball.Id());
        GetScene().Destroy(star->Id());
        Frames(1);
    }
}

TEST_F(StarScene, TheStarTotalStopsAtTheLargestInt) {
    Prefs().SetInt(PrefKeys::Stars, INT_MAX);
    SceneObject& star = SpawnStar();
    Advance(1.1);
    MakeBall(0, star.Position());
    Frames(2);
    EXPECT_EQ(Prefs().GetInt(PrefKeys::Stars), INT_MAX);
}

TEST_F(StarScene, ALostBallCollectsNoStar) {
    SceneObject& star = SpawnStar();
    Advance(1.1);
    // Made two units above the star, so that the tag is changed before the ball touches it.
    SceneObject& ball = MakeBall(0, {star.Position().x, star.Position().y + 2, 0});
    ball.SetTag("Untagged");
    Teleport(ball, star.Position());
    Frames(2);
    EXPECT_EQ(Prefs().GetInt(PrefKeys::Stars), 0);
    EXPECT_EQ(Stars().StarsShow.size(), 1u);
}

TEST_F(MatchScene, TheThirdLostBallClearsTheStarsForTheRestOfTheRound) {
    Stars().StarGen();
    Stars().StarGen();
    Frames(1);
    // A copy, since the list itself is emptied below and the old ids are still needed to look the
    // stars up.
    const std::vector<ObjectId> shown = Stars().StarsShow;
    GetScene().Destroy(shown[0]);  // one expired already: its handle is stale
    Frames(1);
    LoseBalls(2);
    Get("LifeController").GetComponent<LifeController>()->LifeIncrease();  // the round goes on
    LoseBall();
    Launcher().CancelInvokes();  // no further ball: the launcher stays on, lives stay
    Frames(1);
    EXPECT_TRUE(Stars().StarsShow.empty());
    for (ObjectId id : shown) EXPECT_EQ(GetScene().Get(id), nullptr);
    // Longer than the longest interval of 15 s, so a schedule still running would have brought a
    // star by now.
    Advance(20);
    EXPECT_TRUE(Stars().StarsShow.empty()) << "no new star for the rest of the round";
    EXPECT_TRUE(Launcher().IsEnabled());
}

}  // namespace
}  // namespace pd::test

#pragma once
#include <string>

#include "common/SceneLookup.h"
#include "match/BallGenerate.h"
#include "match/FloorBallFree.h"
#include "match/PaddleCollision.h"
#include "match/StarGenerate.h"
#include "platform/core/Engine.h"
#include "platform/physics/Body.h"
#include "platform/render/Button.h"
#include "platform/render/Camera.h"
#include "support/EngineFixture.h"

namespace pd::test {

// The real match, reached as a player reaches it: through the boot scene.
class MatchScene : public EngineFixture {
protected:
    void SetUp() override {
        // As `--scene GamePlay`: the boot goes straight to the match instead of the menu.
        config_.scene = "GamePlay";
        EngineFixture::SetUp();
        AnswerPopups();
        StartMatch();
    }

    void StartMatch() {
        LoadScene("Boot");
        Frames(1);  // the boot scene starts and hands over to the match
        ASSERT_EQ(GetScene().Name(), "GamePlay");
        Frames(1);
    }

    BallGenerate& Launcher() { return *Get("BallGenerate").GetComponent<BallGenerate>(); }
    StarGenerate& Stars() { return *Get("StarGenerate").GetComponent<StarGenerate>(); }
    PaddleCollision& Bounce() { return *Get("Paddle").GetComponent<PaddleCollision>(); }
    float Step() { return GetEngine().Time().fixedDeltaTime; }

    SceneObject* BallInFlight() { return Launcher().Object().Child(0); }
    // Lets the launcher fire its next ball; fails the test if none comes.
    SceneObject& NextBall() {
        for (int i = 0; i < 120 && !BallInFlight(); ++i) Frames(1);
        if (!BallInFlight()) {
            ADD_FAILURE() << "no ball was launched";
            throw std::runtime_error("no ball");
        }
        return *BallInFlight();
    }
    static void Teleport(SceneObject& o, Vec3 at) {
        o.SetPosition(at);
        if (Body* b = o.GetComponent<Body>()) b->SetVelocity({0, 0});
    }
    // The next ball drops straight into the floor's trigger.
    SceneObject& LoseBall() {
        SceneObject& ball = NextBall();
        Teleport(ball, {0, -6.2f, 0});
        Frames(3);
        return ball;
    }
    // A ball of our own onto the floor, and no cannon ball after it to get in the way.
    void LoseBallNow() {
        MakeBall(0, {0, -6.2f, 0});
        Frames(2);
        Launcher().CancelInvokes();
    }
    void LoseBalls(int n) {
        for (int i = 0; i < n; ++i) {
            LoseBall();
            Advance(0.3);
        }
    }
    // Into a basket's sensor, from just above it.
    void Dunk(SceneObject& ball, const std::string& sensor = "DunksCount1") {
        Teleport(ball, Get(sensor).Position() + Vec3{0, 0.05f, 0});
        Frames(3);
    }
    SceneObject& MakeBall(int kind, Vec3 at) {
        SceneObject* b = GetScene().Instantiate(Launcher().Ball[kind], at);
        Frames(1);
        return *b;
    }

    // A heart slot's full-heart picture; opaque while the slot is full.
    Color Slot(int n) {
        SceneObject* slot =
            SceneLookup::FindInTree(&Get("Canvas"), "HeartEmpty" + std::to_string(n));
        return SceneLookup::ColorOf(slot->Child(0))->GetColor();
    }
    int FullSlots() {
        int full = 0;
        for (int i = 1; i <= 3; ++i) full += Slot(i).a > 0.5f ? 1 : 0;
        return full;
    }
    std::string TextOf(const std::string& name) {
        return Get(name).GetComponent<Text>()->GetText();
    }
    float Alpha(const std::string& name) { return SceneLookup::ColorOf(&Get(name))->GetColor().a; }

    // Screen pixels over a world point, through the match camera.
    Vec2 ScreenAt(float worldX, float worldY) {
        Vec3 s = Camera::Main(GetScene())->WorldToScreen({worldX, worldY, 0});
        return {s.x, s.y};
    }
    // A tap on the court. The leaderboard invitation would take it, so it is answered first.
    void TapScreen() {
        if (SceneObject* notNow = Find("NotNow")) {
            notNow->GetComponent<Button>()->Press();
            Frames(1);
        }
        Tap(540, 900);
    }
};

}  // namespace pd::test

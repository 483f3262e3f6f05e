/*
 * Plays rounds of the match through taps, drags, button presses and lost balls, and checks what
 * one round or visit hands on to the next: lives, score, skins, hint and scene. The MatchScene
 * tests begin with a match already running, and calling StartMatch again enters it afresh, which
 * is how they separate a new visit from a restart by tap. Results are read from class-wide
 * counters, sprite names, alpha values and the log, so prefs and counters have to be set before
 * the step that is meant to pick them up. Two tests use EngineFixture instead, where no match has
 * been started for them.
 */
#include <map>

#include "audio/SoundManager.h"
#include "common/PrefKeys.h"
#include "match/DunksCounter.h"
#include "match/GamePlay.h"
#include "match/LifeController.h"
#include "match/MatchScene.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Sprite.h"
#include "platform/render/Ui.h"
#include "services/LeaderBoardController.h"
#include "services/MobAdsNetwork.h"

namespace pd::test {
namespace {

// The object must carry a Sprite component itself, since the result is dereferenced directly.
std::string SpriteOf(SceneObject& o) {
    return o.GetComponent<Sprite>()->SpriteName();
}

TEST_F(MatchScene, StartShowsTheHintAndDressesTheSkins) {
    EXPECT_EQ(Alpha("Arrows"), 1.f);
    EXPECT_EQ(Alpha("Pointer"), 1.f);
    EXPECT_FALSE(GamePlay::GameReset);
    EXPECT_FALSE(GetEngine().GetInput().MultiTouch());
    // A shop never opened: skin 0, which the resource set draws like skin 1.
    EXPECT_EQ(SpriteOf(Get("Canon1Front")), "Gameplay/Cannons/Cannon0/LeftFront");
    // The spelling RihgtBack is part of the asset path. The same string is looked up on disk
    // below, so it can change only together with the image file.
    EXPECT_EQ(SpriteOf(Get("Canon2Back")), "Gameplay/Cannons/Cannon0/RihgtBack");
    EXPECT_EQ(SpriteOf(Get("Paddle")), "Gameplay/Bars/0");
    for (const char* path :
         {"Gameplay/Cannons/Cannon0/LeftFront", "Gameplay/Cannons/Cannon0/RihgtBack",
          "Gameplay/Bars/0", "Gameplay/Balls/0"}) {
        // Sprite names have neither root nor extension: Gameplay/Bars/0 stands for
        // sprites/Gameplay/Bars/0.png under the asset directory.
        EXPECT_TRUE(std::filesystem::exists(GetEngine().AssetDir() / "sprites" /
                                            (std::string(path) + ".png")))
            << path;
    }
    SceneObject& ball = NextBall();
    EXPECT_EQ(SpriteOf(ball), "Gameplay/Balls/0");

    // Written before StartMatch, because the new match is what dresses the objects. The three
    // numbers differ, so a skin read from the wrong key shows up.
    Prefs().SetInt(PrefKeys::CannonColor, 3);
    Prefs().SetInt(PrefKeys::PaddleColor, 4);
    Prefs().SetInt(PrefKeys::BallColor, 7);
    StartMatch();
    // Canon3 wears the same Left pair as Canon1; Canon2 alone takes the Right pair.
    const char* expected[][2] = {{"Canon1Front", "Gameplay/Cannons/Cannon3/LeftFront"},
                                 {"Canon1Back", "Gameplay/Cannons/Cannon3/LeftBack"},
                                 {"Canon2Front", "Gameplay/Cannons/Cannon3/RightFront"},
                                 {"Canon2Back", "Gameplay/Cannons/Cannon3/RihgtBack"},
                                 {"Canon3Front", "Gameplay/Cannons/Cannon3/LeftFront"},
                                 {"Canon3Back", "Gameplay/Cannons/Cannon3/LeftBack"},
                                 {"Paddle", "Gameplay/Bars/4"}};
    for (auto& [object, path] : expected) EXPECT_EQ(SpriteOf(Get(object)), path) << object;
    EXPECT_EQ(SpriteOf(NextBall()), "Gameplay/Balls/7");
}

TEST_F(MatchScene, TheFirstTouchInARunningRoundOnlyDismissesTheHint) {
    Advance(0.3);
    // Read just before the tap, so an equal value afterwards means the swing froze on the spot.
    // The second reading, a second later, rules out a swing that carries on or jumps to its end.
    const float swingX = Get("Pointer").Position().x;
    TapScreen();
    EXPECT_EQ(Alpha("Arrows"), 0.f);
    EXPECT_EQ(Alpha("Pointer"), 0.f);
    EXPECT_TRUE(GamePlay::GameReset);
    EXPECT_FALSE(LogHas("MultiplePress"));
    EXPECT_EQ(FloorBallFree::Counter, 3);
    const float stoppedAt = Get("Pointer").Position().x;
    EXPECT_FLOAT_EQ(stoppedAt, swingX) << "the pointer stays where its swing was";
    Advance(1);
    EXPECT_FLOAT_EQ(Get("Pointer").Position().x, stoppedAt) << "killed, not completed";
}

TEST_F(MatchScene, AnUntouchedFirstRoundRestartsOnItsFirstTap) {
    Prefs().SetInt(PrefKeys::Dunks, 0);
    // A score other than zero, so that the 0 after the tap can only come from the restart.
    DunksCounter::DunksCount = 4;
    LoseBalls(3);
    ASSERT_EQ(FloorBallFree::Counter, 0);
    // Copied before the tap because the restart empties the list. Looking the ids up afterwards
    // shows that the balls were destroyed, not merely dropped from the list.
    std::vector<ObjectId> lost = Launcher().Balls;
    TapScreen();
    EXPECT_TRUE(LogHas("MultiplePress"));
    EXPECT_EQ(FloorBallFree::Counter, 3);
    EXPECT_EQ(DunksCounter::DunksCount, 0);
    EXPECT_EQ(LifeController::LifeCounter, 0);
    // Dismissing the hint in a running round leaves this flag true; after a restart it is false,
    // and the next game over then needs a drag before a tap counts.
    EXPECT_FALSE(GamePlay::GameReset);
    EXPECT_EQ(TextOf("DunksCountNumber"), "0");
    EXPECT_EQ(Alpha("Pointer"), 0.f);
    EXPECT_TRUE(Launcher().IsEnabled());
    EXPECT_TRUE(Launcher().Balls.empty());
    for (ObjectId id : lost) EXPECT_EQ(GetScene().Get(id), nullptr);
    EXPECT_EQ(Get("HeartShowLife").Position(), (Vec3{50, 50, 0}));
    Advance(0.4);
    EXPECT_EQ(FullSlots(), 3);
    EXPECT_NE(BallInFlight(), nullptr) << "the next ball 0.5 s after the restart";
    Advance(0.4);
    EXPECT_EQ(Find("Hearts"), nullptr) << "the panel shows only while lives change";
}

TEST_F(MatchScene, ARestartWaitsForThePaddleToBeDraggedInTheRoundBefore) {
    LoseBalls(3);
    TapScreen();  // dismisses the hint and restarts
    ASSERT_EQ(LogCount("MultiplePress"), 1);
    LoseBalls(3);
    TapScreen();
    EXPECT_EQ(LogCount("MultiplePress"), 1) << "no drag in that round: refused";
    EXPECT_EQ(FloorBallFree::Counter, 0);

    // Only the buttons leave now; a new visit of the match starts over.
    StartMatch();
    // This tap takes the hint away, so the last tap of the test is judged as a restart and not as
    // the hint's dismissal.
    TapScreen();
    LoseBall();
    Advance(0.3);
    const Vec2 at = ScreenAt(1, -3);
    Press(at.x, at.y);  // a drag while the launcher runs
    Frames(3);
    Release();
    Frames(1);
    LoseBalls(2);
    ASSERT_EQ(FloorBallFree::Counter, 0);
    TapScreen();
    // The log carries on across StartMatch: one restart from the first visit and one from this
    // visit make 2.
    EXPECT_EQ(LogCount("MultiplePress"), 2);
}

TEST_F(MatchScene, ATouchWhileLivesRemainChangesNothing) {
    // Uses up the hint first, so the second tap meets a plain running round with two lives left.
    TapScreen();
    LoseBall();
    Advance(0.3);
    TapScreen();
    EXPECT_FALSE(LogHas("MultiplePress"));
    EXPECT_EQ(FloorBallFree::Counter, 2);
}

TEST_F(MatchScene, HomeAndReplayPlayTheClickAndAskForTheMainMenu) {
    for (const char* button : {"HomeButton", "ReplayButton"}) {
        // Cleared for each button, so the click of the first cannot pass for that of the second.
        GetEngine().Audio().ClearEvents();
        GetLog().Clear();
        Get(button).GetComponent<Button>()->Press();
        bool clicked = false;
        for (const auto& e : GetEngine().Audio().Events()) clicked |= e.clip == "buttonClick";
        EXPECT_TRUE(clicked) << button;
        // The sound is checked straight after the press, but the scene's name only once a frame
        // has run.
        Frames(1);
        EXPECT_EQ(GetScene().Name(), "MainMenu") << button;
        // The press has left for the main menu, so the match must be entered again before the next
        // button can be found.
        StartMatch();
    }
}

TEST_F(MatchScene, AMatchEnteredAgainStartsWithThreeLivesAndNoScore) {
    LoseBalls(3);
    // With no lives left and a score of 7, both values must be reset by entering the match, as no
    // restart tap is made.
    DunksCounter::DunksCount = 7;
    StartMatch();
    EXPECT_EQ(FloorBallFree::Counter, 3);
    EXPECT_EQ(DunksCounter::DunksCount, 0);
    EXPECT_TRUE(Launcher().IsEnabled());
}

TEST_F(EngineFixture, SharedCountersStartAsTheGameBegins) {
    std::map<std::string, Json> values;
    // Collected by name, so the checks do not depend on the order in which the counters are
    // listed.
    for (const auto& c : GetEngine().Counters()) values[c.name] = c.get();
    EXPECT_EQ(values["FloorBallFree.Counter"], 3);
    EXPECT_EQ(values["DunksCounter.DunksCount"], 0);
    EXPECT_EQ(values["LifeController.LifeCounter"], 0);
    EXPECT_EQ(values["GamePlay.GameReset"], false);
    EXPECT_EQ(values["CameraPropertiesCheck.cameraSize"], 0.0);
    EXPECT_EQ(values["Store.BallNum"], 1);
    EXPECT_EQ(values["Store.CannonNum"], 1);
    EXPECT_EQ(values["SoundManager.isInstantiated"], false);
}

TEST_F(MatchScene, NoClassWidePointerOutlivesItsEngine) {
    // The pointers must be set at first, or finding them null after the engine is gone would prove
    // nothing.
    ASSERT_NE(SoundManager::instance, nullptr);
    ASSERT_NE(MobAdsNetwork::instance, nullptr);
    ASSERT_NE(LeaderBoardController::Instance, nullptr);
    DunksCounter::DunksCount = 5;
    // From here on only class-wide values may be read; the scene and the log went with the engine.
    // The score of 5 must fall back to 0 as well.
    engine_.reset();
    EXPECT_EQ(SoundManager::instance, nullptr);
    EXPECT_EQ(MobAdsNetwork::instance, nullptr);
    EXPECT_EQ(LeaderBoardController::Instance, nullptr);
    EXPECT_EQ(DunksCounter::DunksCount, 0);
}

TEST_F(EngineFixture, TheMatchStartedAloneLogsWhatIsMissingAndPlaysOn) {
    LoadScene("GamePlay");
    // Nobody moves the paddle, so a minute has to be long enough for three balls to be lost and
    // the round to end.
    Advance(60);
    EXPECT_TRUE(LogContains("no MobAdsNetwork"));
    EXPECT_TRUE(LogContains("no SoundManager"));
    EXPECT_TRUE(LogHas("Game Over"));
    EXPECT_TRUE(LogContains("no LeaderBoardController"));
}

}  // namespace
}  // namespace pd::test

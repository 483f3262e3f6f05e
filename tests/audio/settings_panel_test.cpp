/*
 * Drives the settings panel through taps and direct calls, then reads back sprites, button states,
 * channel volumes, sound events, stored preferences and the time scale. One fixture works in a
 * real match, a second reuses its helpers from the main menu, and a third builds a small scene
 * around the panel to vary the scene's name. Opening and closing take time to finish, so the
 * helpers advance the clock after a press before the next step. The registered sound manager and
 * the preference store outlive a scene load, which lets tests change a setting in one scene and
 * check it in the next.
 */
#include <string>
#include <vector>

#include "audio/SoundController.h"
#include "audio/SoundManager.h"
#include "common/PrefKeys.h"
#include "match/MatchScene.h"
#include "match/StarAppear.h"
#include "platform/app/StateDump.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Ui.h"
#include "platform/tween/Tween.h"
#include "services/LeaderBoardController.h"

namespace pd::test {
namespace {

using Kind = SoundEvent::Kind;

// The real match, and the panel in it, as a player meets them.
class SettingsPanel : public MatchScene {
protected:
    // Looked up on every call rather than kept, so a test can go on using it after Boot() or a
    // scene load.
    SoundManager& Manager() { return *SoundManager::instance; }
    AudioSource& Channel(const ObjectRef& ref) { return *ref.Get<AudioSource>(); }
    float TimeScale() { return GetEngine().Time().timeScale; }

    // A tap at the centre of a UI element, as the script's "click" does.
    void Click(const std::string& name) {
        // The tap goes to a screen position, not to the named object, so whatever lies on top
        // there receives it. The mask test depends on this when it aims at HomeButton.
        const Vec2 c = Get(name).GetComponent<RectTransform>()->ScreenRect().Center();
        Tap(c.x, c.y);
    }
    std::string SpriteName(const std::string& name) {
        return SoundController::SpriteName(Get(name).GetComponent<Image>()->sprite);
    }
    bool Interactable(const std::string& name) {
        return Get(name).GetComponent<Button>()->IsInteractable();
    }
    bool MaskActive() { return Get("SettingsPanel").FindChild("MaskingImage")->ActiveSelf(); }
    // Waits 0.1 s because the settings button refuses presses while the buttons fly out. The
    // ASSERT leaves only this helper, so after a failure the calling test still runs on.
    void Open() {
        Click("SettingsBtn");
        Advance(0.1);
        ASSERT_EQ(SpriteName("SettingsBtn"), "Cross");
    }
    // Every direct child of the registered manager: the music group, or the effects group.
    std::vector<float> GroupVolumes(bool music) {
        // Splits the manager's direct children by name alone: "loopsound" is music, and any other
        // name counts as effects. Each child in the chosen group must carry an AudioSource, since
        // the pointer is used unchecked.
        std::vector<float> out;
        for (SceneObject* child : Manager().Object().Children()) {
            if ((child->Name() == "loopsound") == music) {
                out.push_back(child->GetComponent<AudioSource>()->Volume());
            }
        }
        return out;
    }
    static std::vector<float> All(size_t n, float v) { return std::vector<float>(n, v); }
    // Picks the recorded events whose object path matches the channel's, in the order they were
    // recorded. Call ClearEvents() first when only the sounds of one step should count.
    std::vector<SoundEvent> Events(const ObjectRef& channel) {
        std::vector<SoundEvent> out;
        for (const auto& e : GetEngine().Audio().Events()) {
            if (e.object == channel.Get()->Path()) out.push_back(e);
        }
        return out;
    }
    Vec2 PivotOf(SceneObject* o) { return o->GetComponent<RectTransform>()->ScreenPivot(); }
    // Compares pivots on screen with a tolerance of 0.01, since the positions come out of float
    // arithmetic and the two objects may have different parents.
    void ExpectAt(SceneObject* o, SceneObject* where, const char* what) {
        EXPECT_NEAR(PivotOf(o).x, PivotOf(where).x, 0.01f) << o->Name() << " " << what;
        EXPECT_NEAR(PivotOf(o).y, PivotOf(where).y, 0.01f) << o->Name() << " " << what;
    }
    SceneObject* Leaderboard() {
        return LeaderBoardController::Instance->leaderBoredMainObject.Get();
    }
};

TEST_F(SettingsPanel, FirstRunShowsBothSwitchesOnAndBothGroupsAtThirdVolume) {
    // The two log lines tell the start-up branches apart: "here1" when no switch has been stored
    // yet, "here2" after a restart with a stored setting.
    EXPECT_TRUE(LogHas("here1"));
    EXPECT_FALSE(LogHas("here2"));
    // The sprite names cross over: the effects switch reads "music on" or "effects off", while the
    // music switch reads "sound on" or "music off". Go by the button's name, not the picture's.
    EXPECT_EQ(SpriteName("SoundOnOff"), "music on");
    EXPECT_EQ(SpriteName("BGSoundOnOff"), "sound on");
    EXPECT_EQ(SpriteName("SettingsBtn"), "Settings");
    EXPECT_EQ(GroupVolumes(false), All(3, 0.3f));
    EXPECT_EQ(GroupVolumes(true), All(3, 0.3f));
    EXPECT_FALSE(MaskActive());
    for (const char* b : {"SoundOnOff", "BGSoundOnOff", "OptionBtn1", "OptionBtn2"}) {
        EXPECT_FALSE(Interactable(b)) << b;
    }
}

TEST_F(SettingsPanel, EffectsSwitchedOffStaySilentAfterARestartWhileTheMusicPlays) {
    Open();
    Click("SoundOnOff");
    // The preference holds the off state, so 1 means silent and 0 means heard.
    EXPECT_EQ(Prefs().GetInt(PrefKeys::SoundStatusIsOff), 1);
    EXPECT_EQ(SpriteName("SoundOnOff"), "effects off");
    EXPECT_EQ(GroupVolumes(false), All(3, 0.f));
    EXPECT_EQ(GroupVolumes(true), All(3, 0.3f)) << "the music group is not touched";
    // A tester reading the state from outside sees the same.
    int dumped = 0;
    const Json dump = StateDump::Capture(GetEngine());
    for (const auto& o : dump["objects"]) {
        if (o["path"] != "SoundManager/effectsound" && o["path"] != "SoundManager/loopsound") {
            continue;
        }
        EXPECT_EQ(o["audio"][0]["volume"], o["path"] == "SoundManager/loopsound" ? 0.3 : 0.0);
        ++dumped;
    }
    // Keeps the loop above from passing without having compared anything: at least one effects
    // entry and one music entry must have been found in the dump.
    EXPECT_GE(dumped, 2);

    // Starts the game again with the preferences kept, so the silence checked below can only come
    // from the stored switch.
    Boot();
    StartMatch();
    EXPECT_TRUE(LogHas("here2"));
    EXPECT_EQ(SpriteName("SoundOnOff"), "effects off");
    EXPECT_EQ(SpriteName("BGSoundOnOff"), "sound on");
    EXPECT_EQ(GroupVolumes(false), All(3, 0.f));

    Manager().PlayLoop(Manager().BGSound);
    // Cleared before the panel is opened, so the list checked below holds exactly the opening
    // click, the closing click and the bounce.
    GetEngine().Audio().ClearEvents();
    Open();
    Click("SettingsBtn");  // two button clicks, and the match runs again
    SceneObject& ball = NextBall();
    // Half a unit above the paddle at 3 units per second downwards, the ball needs at most about
    // 0.17 s to arrive, well inside the 0.3 s advanced below.
    Teleport(ball, Get("Paddle").Position() + Vec3{0, 0.5f, 0});
    Body* body = ball.GetComponent<Body>();
    body->SetVelocity({0, -3});
    Advance(0.3);  // a bounce on the paddle
    // A muted channel still records its events. The clip list therefore proves that the effects
    // were played, and the volume of 0 that nobody heard them.
    const auto effects = Events(Manager().effectSource);
    std::vector<std::string> clips;
    for (const auto& e : effects) {
        clips.push_back(e.clip);
        EXPECT_EQ(e.volume, 0.f) << e.clip << " is heard";
    }
    EXPECT_EQ(clips, (std::vector<std::string>{"buttonClick", "buttonClick", "BallSoundEffect"}));
    EXPECT_TRUE(Channel(Manager().loopSource).IsPlaying());
    EXPECT_EQ(Channel(Manager().loopSource).Volume(), 0.3f);

    // Switched on again: the effect channels are heard from then on.
    Open();
    Click("SoundOnOff");
    EXPECT_EQ(Prefs().GetInt(PrefKeys::SoundStatusIsOff), 0);
    EXPECT_EQ(SpriteName("SoundOnOff"), "music on");
    // Drops the clicks made while switching, so the single event expected below is the star sound,
    // now at the group's volume of 0.3.
    GetEngine().Audio().ClearEvents();
    Manager().PlayEffect(Manager().StarSoundEffect);
    ASSERT_EQ(Events(Manager().effectSource).size(), 1u);
    EXPECT_EQ(Events(Manager().effectSource)[0].volume, 0.3f);
}

TEST_F(SettingsPanel, MusicSwitchedOffPlaysOnSilentlyAndComesBackWithoutARestart) {
    Manager().PlayLoop(Manager().BGSound);
    Advance(1);
    Open();
    // The loop's own start is already recorded by now. Clearing it means that any event on the
    // loop channel afterwards would be a stop or restart caused by the switch.
    GetEngine().Audio().ClearEvents();
    Click("BGSoundOnOff");
    EXPECT_EQ(Prefs().GetInt(PrefKeys::BGSoundStatusIsOff), 1);
    EXPECT_EQ(SpriteName("BGSoundOnOff"), "music off");
    EXPECT_EQ(GroupVolumes(true), All(3, 0.f));
    EXPECT_TRUE(Channel(Manager().loopSource).IsPlaying());
    Click("BGSoundOnOff");
    EXPECT_EQ(Prefs().GetInt(PrefKeys::BGSoundStatusIsOff), 0);
    EXPECT_EQ(SpriteName("BGSoundOnOff"), "sound on");
    EXPECT_EQ(GroupVolumes(true), All(3, 0.3f));
    EXPECT_TRUE(Channel(Manager().loopSource).IsPlaying());
    EXPECT_TRUE(Events(Manager().loopSource).empty()) << "neither stopped nor started again";
    EXPECT_EQ(GroupVolumes(false), All(3, 0.3f));
}

// Opening flies the buttons out and pauses; both the settings button and the mask close.
TEST_F(SettingsPanel, OpensWithAPauseAndClosesFromTheButtonOrTheMask) {
    SceneObject& gear = Get("SettingsBtn");
    // Two rounds on the same panel: the second also shows that closing by the button left
    // everything ready to be opened again.
    for (const char* closer : {"SettingsBtn", "MaskingImage"}) {
        Click("SettingsBtn");
        EXPECT_EQ(SpriteName("SettingsBtn"), "Cross");
        // Locked straight after the press and free again 0.1 s later, when the pause, the mask and
        // the flown-out buttons are checked as well.
        EXPECT_FALSE(Interactable("SettingsBtn"));
        Advance(0.1);
        EXPECT_EQ(TimeScale(), 0.f);
        EXPECT_TRUE(MaskActive());
        EXPECT_TRUE(Interactable("SettingsBtn"));
        // Children 0 to 3 of the settings button are the option buttons, and 4 to 7 mark where
        // they land. Button 0 flies to child 6, 1 to 5, 2 to 4 and 3 to 7, so reordering the
        // children in the scene breaks this table.
        const int to[] = {6, 5, 4, 7};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(gear.Child(i)->GetComponent<Button>()->IsInteractable());
            ExpectAt(gear.Child(i), gear.Child(to[i]), "out");
        }
        Advance(1);  // the panel holds still while the game stands
        ExpectAt(gear.Child(3), gear.Child(7), "held");

        Click(closer);
        // Checked before any further time is advanced: speed, mask and sprite return with the
        // press itself, while the buttons get another 0.1 s to fly home.
        EXPECT_EQ(TimeScale(), 1.f) << closer;
        EXPECT_FALSE(MaskActive()) << closer;
        EXPECT_EQ(SpriteName("SettingsBtn"), "Settings") << closer;
        Advance(0.1);
        EXPECT_TRUE(Interactable("SettingsBtn")) << closer;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FALSE(gear.Child(i)->GetComponent<Button>()->IsInteractable());
            ExpectAt(gear.Child(i), &gear, "back");
        }
    }
}

TEST_F(SettingsPanel, SecondPressDuringTheOpeningIsIgnored) {
    GetEngine().Audio().ClearEvents();
    Click("SettingsBtn");
    Click("SettingsBtn");  // two frames later, still opening
    Advance(0.1);
    // Had the second press counted, it would have closed the panel, leaving the "Settings" sprite
    // and a time scale of 1.
    EXPECT_EQ(SpriteName("SettingsBtn"), "Cross");
    EXPECT_EQ(TimeScale(), 0.f);
    EXPECT_EQ(Events(Manager().effectSource).size(), 1u) << "one click sound only";
}

TEST_F(SettingsPanel, TheMaskCoversTheMatchButtonsWhileOpen) {
    Open();
    Click("HomeButton");  // under the mask: it closes the panel and stays in the match
    EXPECT_EQ(GetScene().Name(), "GamePlay");
    EXPECT_EQ(TimeScale(), 1.f);
    EXPECT_EQ(SpriteName("SettingsBtn"), "Settings");
}

TEST_F(SettingsPanel, LeaderboardButtonsHideWhileOpenAndStayHiddenInTheMatch) {
    // Switched on by hand first, so that finding it hidden afterwards is the panel's doing. In the
    // menu, closing the panel shows it again.
    Leaderboard()->SetActive(true);
    Open();
    EXPECT_FALSE(Leaderboard()->ActiveSelf());
    Click("SettingsBtn");
    Advance(0.1);
    EXPECT_FALSE(Leaderboard()->ActiveSelf());
}

TEST_F(SettingsPanel, PausedMatchHoldsBallsStarsAndLauncherUntilClosed) {
    SceneObject& ball = NextBall();
    Advance(0.2);
    Open();
    const Vec3 at = ball.Position();
    const size_t balls = Launcher().Object().ChildCount();
    const std::string stars = TextOf("StarCount");
    int starsShown = 0;
    GetScene().ForEach<StarAppear>([&](StarAppear&) { ++starsShown; });
    Advance(10);  // longer than a star's interval and a launch's delay
    // Exact equality is intended: at time scale 0 the ball must not move at all, not merely move
    // very little.
    EXPECT_EQ(ball.Position(), at);
    EXPECT_EQ(Launcher().Object().ChildCount(), balls);
    int starsNow = 0;
    GetScene().ForEach<StarAppear>([&](StarAppear&) { ++starsNow; });
    EXPECT_EQ(starsNow, starsShown);
    Click("MaskingImage");
    Advance(0.2);
    // Shows that the ball was really in motion, so its standing still above was due to the pause.
    EXPECT_NE(ball.Position(), at);
}

// The start-up stops the menu's extra loops, never the background music.
TEST_F(SettingsPanel, StartStopsTheExtraLoopsButNotTheMusic) {
    using Play = void (SoundManager::*)(const ClipPath&);
    // Starts a clip on each of the five loop channels through its own play method, so every
    // channel has something to lose when the match scene loads.
    const Play plays[] = {&SoundManager::PlayLoop, &SoundManager::PlayLoop1,
                          &SoundManager::PlayLoop2, &SoundManager::PlayLoopEffect,
                          &SoundManager::PlayLoopEffect1};
    for (Play p : plays) (Manager().*p)(Manager().FireWorks);
    LoadScene("GamePlay");
    Frames(2);
    EXPECT_TRUE(Channel(Manager().loopSource).IsPlaying());
    EXPECT_EQ(Channel(Manager().loopSource).Clip().path, "FireWorks");
    for (auto ch : {&SoundManager::loopSource1, &SoundManager::loopSource2,
                    &SoundManager::effectloopSource, &SoundManager::effectloopSource1}) {
        // Stopping also takes the clip away, so these channels hold nothing that could be resumed
        // later.
        EXPECT_FALSE(Channel(Manager().*ch).IsPlaying());
        EXPECT_TRUE(Channel(Manager().*ch).Clip().Empty());
    }
}

TEST_F(SettingsPanel, SwitchWithNothingSelectedOrNoSpriteIsWarnedAbout) {
    SoundController& panel = *Get("SettingsPanel").GetComponent<SoundController>();
    // The switch handlers act on the engine's selected object, which a real tap would set. Calling
    // them directly with none selected must change neither volumes nor preferences.
    GetEngine().SetSelectedObject(nullptr);
    panel.SoundOnOff();
    panel.BGSoundOnOff();
    EXPECT_EQ(GroupVolumes(false), All(3, 0.3f));
    EXPECT_EQ(GroupVolumes(true), All(3, 0.3f));
    EXPECT_FALSE(Prefs().Has(PrefKeys::SoundStatusIsOff));
    EXPECT_TRUE(LogContains("SoundOnOff: no button is selected"));
    EXPECT_TRUE(LogContains("BGSoundOnOff: no button is selected"));

    // A switch that shows nothing counts as off, so the press switches it on.
    Prefs().SetInt(PrefKeys::BGSoundStatusIsOff, 1);
    // The preference was set to 1 beforehand, so the 0 read below must have been written by this
    // press. With the sprite gone, the handler has no picture to tell the state from.
    Get("BGSoundOnOff").GetComponent<Image>()->sprite = {};
    GetEngine().SetSelectedObject(&Get("BGSoundOnOff"));
    panel.BGSoundOnOff();
    EXPECT_EQ(Prefs().GetInt(PrefKeys::BGSoundStatusIsOff), 0);
    EXPECT_EQ(SpriteName("BGSoundOnOff"), "sound on");
    EXPECT_TRUE(LogContains("shows no sprite; it switches on"));
}

// Leaving the match with the panel open: whatever comes next starts at normal speed.
TEST_F(SettingsPanel, LeavingTheMatchWithThePanelOpenLeavesNoPause) {
    Open();
    Click("OptionBtn1");  // home, from inside the panel
    Frames(2);
    ASSERT_EQ(GetScene().Name(), "MainMenu");
    EXPECT_EQ(TimeScale(), 1.f);

    StartMatch();
    Open();
    // Leaves by a plain scene load instead of a panel button, so the return to normal speed cannot
    // depend on which button was pressed.
    GetScene().LoadScene("LoadingScene");
    Frames(2);
    ASSERT_EQ(GetScene().Name(), "LoadingScene");
    EXPECT_EQ(TimeScale(), 1.f);
}

// The menu as a returning player sees it: agreement and consent already given.
class MenuPanel : public SettingsPanel {
protected:
    // Calls EngineFixture::SetUp directly, passing over MatchScene's, because these tests begin in
    // the menu. Both preferences must be stored before Boot loads, so that it leads straight on to
    // MainMenu.
    void SetUp() override {
        EngineFixture::SetUp();
        Prefs().SetInt(PrefKeys::Agreed, 1);
        Prefs().SetInt(PrefKeys::ConsentSet, 1);
        LoadScene("Boot");
        Frames(2);
        ASSERT_EQ(GetScene().Name(), "MainMenu");
    }
    bool ExitPopupShown() { return Find("ExitPopBg") != nullptr; }
    // Holds the key for one frame and releases it for another, so that a second call counts as a
    // new press.
    void PressBack() {
        GetEngine().GetInput().Back(true);
        Frames(1);
        GetEngine().GetInput().Back(false);
        Frames(1);
    }
};

TEST_F(MenuPanel, BackKeyWhileOpenOpensNoExitPopupAndClosingBringsBackTheLeaderboard) {
    ASSERT_TRUE(Leaderboard()->ActiveInHierarchy());
    Open();
    EXPECT_EQ(TimeScale(), 0.f);
    EXPECT_FALSE(Leaderboard()->ActiveSelf());
    PressBack();
    EXPECT_FALSE(ExitPopupShown());
    EXPECT_FALSE(LogHas("Exit Button Pressed"));

    Click("MaskingImage");
    Advance(0.1);
    EXPECT_EQ(TimeScale(), 1.f);
    EXPECT_TRUE(Leaderboard()->ActiveSelf());
    PressBack();
    EXPECT_TRUE(ExitPopupShown()) << "closed, the back key asks again";
}

TEST_F(MenuPanel, MenuTimersStandStillWhileOpen) {
    Open();
    // Five seconds would be more than enough for the 2 s timer if it ran during the pause. The 3 s
    // after closing cover the whole delay again, however little of it had passed before opening.
    Advance(5);  // the fireworks loop is due 2 s after the menu starts
    EXPECT_FALSE(Manager().loopSource1.Get<AudioSource>()->IsPlaying());
    Click("SettingsBtn");
    Advance(3);
    EXPECT_TRUE(Manager().loopSource1.Get<AudioSource>()->IsPlaying());
    EXPECT_TRUE(Manager().loopSource.Get<AudioSource>()->IsPlaying()) << "the menu music plays on";
}

// The rules that hang on the scene's name, on a small scene of the panel alone.
class PanelScenes : public EngineFixture {
protected:
    // The extra text is spliced in between two array entries, so it must be empty or end with a
    // comma. Its objects come before the panel in the scene.
    void LoadPanel(const std::string& scene, const std::string& extra = "") {
        LoadSceneJson(R"({"scene": ")" + scene + R"(", "objects": [
          {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
           "components": {"Camera": {"orthographicSize": 9}}},
          {"template": "SoundManager"}, {"template": "LeaderboardPanels"},)" +
                      extra + R"(
          {"template": "SettingsPanel"}]})");
        Frames(1);
    }
    void OpenAndClose() {
        Get("SettingsBtn").GetComponent<Button>()->Press();
        Advance(0.1);
        // Kept here because closing puts the scale back to 1 before the caller can look. The
        // initial -1 matches no expected value, so a skipped opening would show.
        openScale = GetEngine().Time().timeScale;
        Get("MaskingImage").GetComponent<Button>()->Press();
        Advance(0.1);
    }
    float openScale = -1;
};

TEST_F(PanelScenes, TimeScaleAndLeaderboardFollowTheSceneName) {
    struct Case {
        const char* scene;
        float openScale;
        bool leaderboardAfter;
    } cases[] = {{"MainMenu", 0.f, true}, {"GamePlay", 0.f, false}, {"0MainScene", 1.f, false}};
    for (const Case& c : cases) {
        // Each case gets a fresh start, so no time scale or leaderboard state carries over from
        // the previous scene name.
        Boot();
        LoadPanel(c.scene);
        SceneObject* board = LeaderBoardController::Instance->leaderBoredMainObject.Get();
        board->SetActive(true);
        OpenAndClose();
        EXPECT_EQ(openScale, c.openScale) << c.scene;
        EXPECT_EQ(GetEngine().Time().timeScale, 1.f) << c.scene;
        EXPECT_EQ(board->ActiveSelf(), c.leaderboardAfter) << c.scene;
    }
}

// A second manager in the panel's scene is a copy that dies with it: the volumes go to the
// registered one, whose channels carry on.
TEST_F(PanelScenes, VolumesGoToTheRegisteredManagerNotASecondCopy) {
    // Loaded first and run for a frame so that this manager registers itself before the panel's
    // scene brings in others.
    LoadSceneJson(R"({"scene": "Boot", "objects": [{"template": "SoundManager"}]})");
    Frames(1);
    SoundManager* registered = SoundManager::instance;
    GetScene().CreateObject("Decoration", &registered->Object());  // no channel: skipped
    // Stored before the panel loads, because the panel applies the saved switches as it starts.
    // The registered channel drops to 0 while the copy keeps its untouched volume of 1.
    Prefs().SetInt(PrefKeys::SoundStatusIsOff, 1);
    LoadPanel("GamePlay", R"({"template": "SoundManager", "name": "Copy"},)");
    ASSERT_EQ(SoundManager::instance, registered);
    EXPECT_EQ(registered->effectSource.Get<AudioSource>()->Volume(), 0.f);
    EXPECT_EQ(Get("Copy").FindChild("effectsound")->GetComponent<AudioSource>()->Volume(), 1.f);
}

}  // namespace
}  // namespace pd::test

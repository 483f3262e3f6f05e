/*
 * Runs the leaderboard controller and its panels against the sandbox games client in a headless
 * engine. Loading a scene with the panels starts the controller, which reads the stored sign-in
 * flag: with 1 it signs in at once, otherwise an invitation falls due three seconds later. The
 * answer to a sign-in lands one fixed delay after the request, and success submits the stored best
 * score. Preferences and device options therefore have to be set before the scene is loaded. Tests
 * that need a connection are skipped on a machine without one.
 */
#include <climits>

#include "services/GPGSIds.h"
#include "services/LeaderBoardController.h"
#include "services/ServicesFixture.h"

namespace pd {
namespace {

constexpr const char* kMenu =
    R"({"scene": "Menu", "objects": [{"template": "LeaderboardPanels"}]})";
// A second scene with the same template, so that loading it after the first brings a second
// controller.
constexpr const char* kOther =
    R"({"scene": "Other", "objects": [{"template": "LeaderboardPanels"}]})";
const std::string kBoard = "CgkI7pL2k9YeEAIQAQ";  // settings.json

class Leaderboard : public test::ServicesFixture {
protected:
    LeaderBoardController& C() { return *LeaderBoardController::Instance; }
    // Reads the object's own switch and ignores its parents, unlike Shown, so a panel can count as
    // on inside a hidden container. An empty reference counts as off.
    static bool On(const ObjectRef& ref) { return ref.Get() && ref.Get()->ActiveSelf(); }
    // Goes through a reference, so the button needs no name that is unique in the scene.
    void PressRef(const ObjectRef& ref) {
        ASSERT_TRUE(ref.Get());
        ref.Get()->GetComponent<Button>()->Press();
    }
};

TEST_F(Leaderboard, FirstStartInvitesThreeSecondsLaterAndWritesTheDefaults) {
    PD_NEEDS_NETWORK();
    LoadSceneJson(kMenu);
    EXPECT_TRUE(Prefs().Has("Dunks"));
    // Has is checked as well because a read of 0 alone could not tell a written default from a
    // missing key.
    EXPECT_EQ(Prefs().GetInt("Dunks"), 0);
    EXPECT_TRUE(Prefs().Has("LoggedInToLeaderBoard"));
    EXPECT_EQ(Prefs().GetInt("LoggedInToLeaderBoard"), 0);
    EXPECT_TRUE(GetEngine().GetDevice().ScreenNeverSleeps());

    // The checks at 2.9 s and 3.1 s enclose the three-second mark, so an early or a late
    // invitation both fail.
    Advance(2.9);
    EXPECT_FALSE(On(C().askToJoinLeaderBoardPanel));
    EXPECT_TRUE(On(C().loginButton));
    Advance(0.2);
    EXPECT_TRUE(On(C().askToJoinLeaderBoardPanel));
    EXPECT_FALSE(On(C().loginButton));
    // Showing the invitation must not start a sign-in by itself.
    EXPECT_EQ(Count(Games().Calls(), "Authenticate"), 0);
}

TEST_F(Leaderboard, FirstStartWithoutNetworkShowsTheNoInternetPopupInstead) {
    // Offline is forced here, so this test runs whether or not the machine has a network.
    SetOptions("fill", "accept", /*offline=*/true);
    LoadSceneJson(kMenu);
    Advance(3.1);
    EXPECT_TRUE(On(C().internetNotReachablePopup));
    EXPECT_FALSE(On(C().askToJoinLeaderBoardPanel));
    // A sign-in without network asks nothing of the service.
    C().LoginBuutonCall();
    EXPECT_FALSE(LogHas("Login Called"));
    EXPECT_TRUE(Games().Calls().empty());

    Press("Ok");
    EXPECT_TRUE(On(C().loginButton));
    EXPECT_FALSE(On(C().internetNotReachablePopup));
}

TEST_F(Leaderboard, RememberedSignInStartsAtOnceAndSubmitsTheBest) {
    PD_NEEDS_NETWORK();
    Prefs().SetInt("LoggedInToLeaderBoard", 1);
    Prefs().SetInt("Dunks", 7);
    SetOptions("fill", "accept");
    LoadSceneJson(kMenu);
    EXPECT_TRUE(LogHas("Login Called"));
    // The service must be set up and activated before it is asked to sign in. The list ends there,
    // so no score has been sent yet.
    EXPECT_EQ(Games().Calls(),
              (std::vector<std::string>{"InitializeInstance", "SetDebugLogEnabled(true)",
                                        "Activate", "Authenticate"}));
    EXPECT_FALSE(LeaderBoardController::playServicesLogined);  // the answer comes later

    Advance(kDelay + 0.05);
    EXPECT_TRUE(LeaderBoardController::playServicesLogined);
    EXPECT_TRUE(On(C().showLeaderBoardPopUpButton));
    EXPECT_FALSE(On(C().loginButton));
    EXPECT_EQ(Count(Games().Calls(), "ReportScore(" + kBoard + ", 7)"), 1);
    // Goes well past the three-second mark: a player who is signed in is not invited.
    Advance(4);
    EXPECT_FALSE(On(C().askToJoinLeaderBoardPanel));
    EXPECT_TRUE(LogHas("Result = 7"));
}

// The first failure at 0.25 s sets the close at 2.75 s. The second, at 1.25 s, must neither move
// that close nor schedule its own at 3.75 s, which would cut short the message of the third
// failure.
TEST_F(Leaderboard, RefusedSignInShowsTheFailureForTwoAndAHalfSecondsOnce) {
    PD_NEEDS_NETWORK();
    Prefs().SetInt("LoggedInToLeaderBoard", 1);
    SetOptions("fill", "refuse");
    LoadSceneJson(kMenu);  // t = 0: sign-in asked, refused at 0.25
    Advance(0.3);
    EXPECT_TRUE(On(C().loginFailedMessage));
    EXPECT_FALSE(LeaderBoardController::playServicesLogined);
    EXPECT_EQ(Prefs().GetInt("LoggedInToLeaderBoard"), 1);  // kept for the next start

    Advance(0.7);
    C().LoginBuutonCall();  // t = 1.0: a second failure at 1.25, while the message shows
    Advance(1.6);           // t = 2.6
    EXPECT_TRUE(On(C().loginFailedMessage));
    C().loginButton.Get()->SetActive(false);  // to see the close show it again
    Advance(0.2);  // t = 2.8: closed 2.5 s after the first failure, not extended
    EXPECT_FALSE(On(C().loginFailedMessage));
    EXPECT_TRUE(On(C().loginButton));

    C().LoginBuutonCall();  // fails at 3.05; its message must stay until 5.55
    Advance(1.2);           // t = 4.0: a close scheduled by the 1.25 failure would be past
    EXPECT_TRUE(On(C().loginFailedMessage));
    // t = 5.7, past the close due at 5.55.
    Advance(1.7);
    EXPECT_FALSE(On(C().loginFailedMessage));
}

// The game's own popups cover the screen with a backdrop that takes every touch; while one is
// up the invitation waits. A sign-in tried meanwhile answers it, whatever its outcome.
TEST_F(Leaderboard, TheInvitationWaitsUnderAPopupAndASignInMeanwhileAnswersIt) {
    PD_NEEDS_NETWORK();
    for (const char* answer : {"refuse", "accept"}) {
        SCOPED_TRACE(answer);
        Relaunch();
        SetOptions("fill", answer);
        // The Dim image is anchored to all four corners with no size of its own, so it stretches
        // over the whole screen and its canvas acts as an open popup.
        LoadSceneJson(R"({"scene": "Menu", "objects": [{"template": "LeaderboardPanels"},
            {"name": "Popup", "components": {"Canvas": {"order": 10}}, "children": [
              {"name": "Dim", "components": {"Image": {},
                "RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}}}]}]})");
        SceneObject& dim = Get("Dim");
        Advance(3.1);
        EXPECT_FALSE(On(C().askToJoinLeaderBoardPanel));
        EXPECT_TRUE(On(C().loginButton)) << "nothing of the invitation happened yet";

        // Called directly, since a touch could not reach the button under the backdrop.
        C().LoginBuutonCall();
        Advance(kDelay + 0.05);
        EXPECT_EQ(LeaderBoardController::playServicesLogined, std::string(answer) == "accept");
        dim.SetActive(false);
        // With the backdrop gone, an invitation that was still waiting would appear within this
        // second, after a refusal as much as after a success.
        Advance(1);
        EXPECT_FALSE(On(C().askToJoinLeaderBoardPanel));
    }
}

// Its own no-internet popup, up from an earlier try, is what the invitation would bring anyway:
// the invitation does not wait for it to close and bring it back.
TEST_F(Leaderboard, OfflineTheNoInternetPopupIsClosedOnceWhenTheInvitationFallsDueUnderIt) {
    SetOptions("fill", "accept", /*offline=*/true);
    LoadSceneJson(kMenu);
    Advance(1);
    C().LoginBuutonCall();
    ASSERT_TRUE(On(C().internetNotReachablePopup));
    // t = 3.5: the invitation fell due at 3.0 while the popup was up. If it had waited, it would
    // bring the popup back in the second after Ok.
    Advance(2.5);
    Press("Ok");
    Advance(1);
    EXPECT_FALSE(On(C().internetNotReachablePopup));
    EXPECT_TRUE(On(C().loginButton));
}

TEST_F(Leaderboard, NothingIsSubmittedOrShownWhileSignedOut) {
    LoadSceneJson(kMenu);
    C().SubmitScoresAllGooglePlay();
    C().SubmitScoreGooglePlayButtonCall("HS");
    C().ShowLeaderBoardButtonCall("HS");
    LeaderBoardController::ShowLeaderBoard(kBoard);
    // Long enough for a delayed call to show up, and short of the three seconds after which the
    // invitation would appear.
    Advance(1);
    EXPECT_TRUE(Games().Calls().empty());
    EXPECT_FALSE(LogContains("Calling "));
}

TEST_F(Leaderboard, TheBestScoreTravelsAsAWholeNumber) {
    // A best of 0 is submitted as well, and INT_MAX covers the top of the stored range.
    PD_NEEDS_NETWORK();
    // Above 2^24 a float would round 16777217 to 16777216.
    for (int dunks : {0, 16777217, INT_MAX}) {
        SCOPED_TRACE(dunks);
        Relaunch();
        Prefs().SetInt("LoggedInToLeaderBoard", 1);
        Prefs().SetInt("Dunks", dunks);
        SetOptions("fill", "accept");
        LoadSceneJson(kMenu);
        Advance(kDelay + 0.05);  // signed in; the submission follows
        const std::string n = std::to_string(dunks);
        EXPECT_TRUE(LogHas("Calling " + kBoard + " : " + n));
        // LogHas compares whole lines, so the "Calling" line does not count here. The line without
        // that prefix appears once the service has answered, one delay later.
        EXPECT_FALSE(LogHas(kBoard + " : " + n));
        Advance(kDelay + 0.05);
        EXPECT_TRUE(LogHas(kBoard + " : " + n));
        EXPECT_TRUE(LogHas("Result = " + n));
        ASSERT_FALSE(Games().Scores().empty());
        EXPECT_EQ(Games().Scores().back().score, static_cast<int64_t>(dunks));
    }
}

TEST_F(Leaderboard, OnlyHSOpensTheServiceScreenButEveryPressSubmits) {
    PD_NEEDS_NETWORK();
    Prefs().SetInt("LoggedInToLeaderBoard", 1);
    SetOptions("fill", "accept");
    LoadSceneJson(kMenu);
    Advance(kDelay + 0.05);
    // Signing in has already submitted the score, so the presses are counted from here.
    const int before = Count(Games().Calls(), "ReportScore(" + kBoard + ", 0)");

    // The name is compared with its case: "hs" opens nothing but still submits.
    C().ShowLeaderBoardButtonCall("hs");
    EXPECT_EQ(Count(Games().Calls(), "ShowLeaderboardUI(" + kBoard + ")"), 0);
    C().ShowLeaderBoardButtonCall("HS");
    EXPECT_EQ(Count(Games().Calls(), "ShowLeaderboardUI(" + kBoard + ")"), 1);
    // Two presses, two submissions, although just one of them opened the screen.
    EXPECT_EQ(Count(Games().Calls(), "ReportScore(" + kBoard + ", 0)"), before + 2);
    // The plain submit call does check the name, so an unknown one sends nothing.
    C().SubmitScoreGooglePlayButtonCall("other");
    EXPECT_EQ(Count(Games().Calls(), "ReportScore(" + kBoard + ", 0)"), before + 2);
}

TEST_F(Leaderboard, ALaterCopyDestroysItselfAndThePanelsSurviveSceneLoads) {
    LoadSceneJson(kMenu);
    LeaderBoardController* first = LeaderBoardController::Instance;
    ASSERT_NE(first, nullptr);
    LoadSceneJson(kOther);
    EXPECT_EQ(LeaderBoardController::Instance, first);
    int controllers = 0;
    GetScene().ForEach<LeaderBoardController>([&](LeaderBoardController&) { ++controllers; });
    EXPECT_EQ(controllers, 1);
    // References that still resolve show that the panels outlived the first scene together with
    // their controller.
    EXPECT_NE(first->loginButton.Get(), nullptr);
    EXPECT_NE(first->leaderBoredMainObject.Get(), nullptr);
    EXPECT_EQ(GPGSIds::leaderboard_high_score, kBoard);
}

TEST_F(Leaderboard, JoiningThroughThePanelsReachesTheServiceScreen) {
    PD_NEEDS_NETWORK();
    LoadSceneJson(kMenu);
    C().leaderBoredMainObject.Get()->SetActive(true);  // as the menu does over the bare menu
    Advance(3.1);
    Press("Join");
    // No sign-in answer was chosen for this test, so the default applies and the player is asked.
    EXPECT_TRUE(Games().ChooserShown());
    Advance(2);  // the chooser waits for the player
    EXPECT_FALSE(LeaderBoardController::playServicesLogined);
    Press("Continue");
    EXPECT_FALSE(Games().ChooserShown());
    // The answer's delay starts when the player continues, not when Join was pressed.
    Advance(kDelay + 0.05);
    EXPECT_TRUE(LeaderBoardController::playServicesLogined);
    EXPECT_EQ(Prefs().GetInt("LoggedInToLeaderBoard"), 1);
    EXPECT_FALSE(On(C().askToJoinLeaderBoardPanel));

    PressRef(C().showLeaderBoardPopUpButton);
    EXPECT_TRUE(On(C().leaderBoardPanel));
    EXPECT_FALSE(On(C().showLeaderBoardPopUpButton));
    Press("ShowLeaderBoard");
    EXPECT_TRUE(Games().LeaderboardShown());
    EXPECT_EQ(TextOf(Find("Row1")), "1.  You  0");
    EXPECT_TRUE(Games().CloseLeaderboard());

    // Looks for Close below this panel's child at index 1 instead of searching the scene by name.
    PressRef(ObjectRef::To(C().leaderBoardPanel.Get()->Child(1)->FindChild("Close")));
    EXPECT_FALSE(On(C().leaderBoardPanel));
    EXPECT_TRUE(On(C().showLeaderBoardPopUpButton));
    // Closing the panel brings back the leaderboard button and not the login button, because the
    // player is signed in.
    EXPECT_FALSE(On(C().loginButton));
}

}  // namespace
}  // namespace pd

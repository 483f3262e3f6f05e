/*
 * Carries the player from an invitation through sign-in to score submission, switching panels on
 * and off at each step. OnCreated keeps the first copy across scenes, loads the leaderboard id,
 * then signs in at once or schedules the invitation, depending on the stored login flag. A
 * successful sign-in sets playServicesLogined, without which no score is submitted and no
 * leaderboard opens. Update works beside this and holds the invitation back while another popup
 * covers the screen. Answers from the games client come through weak actions, because their
 * receiver may be gone by then.
 */
#include "services/LeaderBoardController.h"

#include "common/PrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/games/GamesSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Canvas.h"
#include "platform/render/Image.h"
#include "platform/render/RectTransform.h"
#include "services/GPGSIds.h"

namespace pd {

LeaderBoardController* LeaderBoardController::Instance = nullptr;
bool LeaderBoardController::playServicesLogined = false;

namespace {

// A reference that yields no object is passed over, so a scene may leave some of the panels
// unwired.
void Shown(const ObjectRef& ref, bool shown) {
    if (SceneObject* o = ref.Get()) o->SetActive(shown);
}

// A late answer whose panel is gone (it cannot be, for the persistent controller, unless the
// program is ending) is noted rather than run.
void RunOrNote(const WeakAction& action, Log& log, const char* what) {
    // An empty action means nobody asked for the answer, so it is tested first and not logged; a
    // false result from the call means the receiver is gone.
    if (!action.Empty() && !action())
        log.Info(std::string("leaderboard: ") + what +
                 " arrived after its receiver was gone; dropped");
}

// A popup or panel keeps touches from what lies beneath with a backdrop stretched over its
// whole canvas; nothing else in the game's interfaces is that large and takes touches.
bool IsBackdrop(const Image& image) {
    if (!image.raycastTarget || !image.IsActiveAndEnabled()) return false;
    // Climbs from the image to its canvas. Each rectangle on the way must have anchors from 0,0 to
    // 1,1 and no negative size, since one smaller ancestor is enough to leave part of the canvas
    // free: a size of 0 passes, one of -20 does not. The canvas test comes first, so the canvas
    // object's own rectangle is not judged.
    for (const SceneObject* o = &image.Object(); o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) return true;
        const auto* rect = o->GetComponent<RectTransform>();
        if (!rect || rect->anchorMin != Vec2{0, 0} || rect->anchorMax != Vec2{1, 1} ||
            rect->size.x < 0 || rect->size.y < 0) {
            return false;
        }
    }
    // The parents ran out before a Canvas was met, so there is no canvas the image could cover.
    return false;
}

bool Within(const SceneObject& o, const SceneObject* root) {
    // The climb starts at the object itself, so root counts as lying within root.
    for (const SceneObject* p = &o; p; p = p->Parent()) {
        if (p == root) return true;
    }
    return false;
}

}  // namespace

bool LeaderBoardController::AnotherPopupIsUp() const {
    // Our own popups are left out: the no-internet popup is what the invitation brings offline.
    for (const Image* image : GetScene().AllOf<Image>()) {
        if (IsBackdrop(*image) && !Within(image->Object(), &Object())) return true;
    }
    return false;
}

void LeaderBoardController::Update() {
    SceneObject* invitation = askToJoinLeaderBoardPanel.Get();
    const bool shown = invitation && invitation->ActiveSelf();
    // AnotherPopupIsUp walks over the scene's images, so frames with no invitation waiting or
    // showing leave before that cost.
    if (!invitationWaits_ && !shown) return;
    const bool covered = AnotherPopupIsUp();
    // AskToJoinLeaderBoard looks for a cover again and clears the waiting flag itself, so the
    // invitation is not raised anew on the next frame.
    if (invitationWaits_ && !covered) {
        AskToJoinLeaderBoard();
    } else if (shown && covered) {
        // Something opened since it came (the exit popup under the back key, an ad): it steps
        // back rather than stand over it, and comes again once it has gone.
        invitation->SetActive(false);
        // This flag is what brings the invitation back: the first later frame without a cover
        // takes the branch above.
        invitationWaits_ = true;
    }
}

void LeaderBoardController::OnCreated() {
    Engine& engine = GetEngine();
    engine.GetDevice().SetScreenNeverSleeps(true);
    PrefStore& prefs = engine.Prefs();
    // Zero is written only when the key is missing, so a best from an earlier run survives.
    if (!prefs.Has(PrefKeys::Dunks)) prefs.SetInt(PrefKeys::Dunks, 0);
    // A later copy leaves before it schedules an invitation or signs in, so neither happens twice.
    if (Instance) {
        GetScene().DestroyImmediate(&Object());
        return;
    }
    Instance = this;
    GetScene().DontDestroyOnLoad(&Object());
    // The id has to be in place before a sign-in succeeds, because LoginSuccessfull submits the
    // score with it straight away.
    GPGSIds::Load(engine.Settings());
    // Three cases: no flag yet stores 0 and invites after 3 seconds; 1 signs in without asking;
    // any other value, such as the 0 left by an earlier run, invites again.
    if (!prefs.Has(PrefKeys::LoggedInToLeaderBoard)) {
        prefs.SetInt(PrefKeys::LoggedInToLeaderBoard, 0);
        Invoke(&LeaderBoardController::AskToJoinLeaderBoard, 3.f);
    } else if (prefs.GetInt(PrefKeys::LoggedInToLeaderBoard) == 1) {
        LoginGooglePlay(WeakAction(*this, &LeaderBoardController::LoginSuccessfull),
                        WeakAction(*this, &LeaderBoardController::LoginFailed),
                        WeakAction(*this, &LeaderBoardController::internetNotAvailable));
    } else {
        Invoke(&LeaderBoardController::AskToJoinLeaderBoard, 3.f);
    }
}

void LeaderBoardController::OnDestroyed() {
    // A duplicate fails this test as it goes, so the registered controller stays reachable.
    if (Instance == this) Instance = nullptr;
}

void LeaderBoardController::LoginGooglePlay(WeakAction successEvent, WeakAction failEvent,
                                            WeakAction noInternetEvent) {
    // Being static, the method reaches the engine through Instance; without one it returns and
    // none of the three events runs.
    if (!Instance) return;
    Engine& engine = Instance->GetEngine();
    if (!engine.GetDevice().NetworkReachable()) {
        noInternetEvent();
        return;
    }
    engine.GetLog().Info("Login Called");
    GamesClient& client = engine.Games().Client();
    client.InitializeInstance(GamesClientConfiguration{});
    client.SetDebugLogEnabled(true);
    client.Activate();
    // The callback holds the engine and not the controller, so a late success is still recorded
    // when its receiver is gone.
    Engine* e = &engine;
    client.Authenticate([e, successEvent, failEvent](bool success) {
        if (success) {
            playServicesLogined = true;
            // Stored before the receiver is told; this value makes the next start sign in without
            // an invitation.
            e->Prefs().SetInt(PrefKeys::LoggedInToLeaderBoard, 1);
            RunOrNote(successEvent, e->GetLog(), "a sign-in");
        } else {
            RunOrNote(failEvent, e->GetLog(), "a failed sign-in");
        }
    });
}

void LeaderBoardController::AskToJoinLeaderBoard() {
    // Shown over the shop, the settings or the exit popup, it would take the touch meant for
    // them: it waits until they have closed.
    invitationWaits_ = AnotherPopupIsUp();
    // Nothing is lost by returning here: Update calls again once the screen is clear.
    if (invitationWaits_) return;
    Shown(loginButton, false);
    if (GetEngine().GetDevice().NetworkReachable()) {
        Shown(askToJoinLeaderBoardPanel, true);
    } else {
        // Offline the no-internet popup takes the invitation's place. Update watches only the
        // invitation panel, so this popup does not step back for others.
        internetNotAvailable();
    }
}

void LeaderBoardController::internetNotAvailable() {
    Shown(internetNotReachablePopup, true);
}

void LeaderBoardController::CloseNoInternetPanel() {
    // Closing counts as an answer. Without this reset, Update would raise a waiting invitation as
    // soon as the screen was clear.
    invitationWaits_ = false;
    // The login button stays behind as the player's way to try again later.
    Shown(loginButton, true);
    Shown(showLeaderBoardPopUpButton, false);
    Shown(internetNotReachablePopup, false);
    Shown(askToJoinLeaderBoardPanel, false);
}

void LeaderBoardController::LoginBuutonCall() {
    // Uses the same three callbacks as the automatic sign-in in OnCreated, so both ways end in the
    // same panels.
    LoginGooglePlay(WeakAction(*this, &LeaderBoardController::LoginSuccessfull),
                    WeakAction(*this, &LeaderBoardController::LoginFailed),
                    WeakAction(*this, &LeaderBoardController::internetNotAvailable));
}

void LeaderBoardController::LoginSuccessfull() {
    invitationWaits_ = false;  // a sign-in tried answers an invitation still waiting
    Shown(showLeaderBoardPopUpButton, true);
    Shown(askToJoinLeaderBoardPanel, false);
    Shown(loginButton, false);
    // Has to be true before the submission below, which otherwise returns at once. LoginGooglePlay
    // has already set it, but this method can also be called by its registered name.
    playServicesLogined = true;
    SubmitScoresAllGooglePlay();
}

void LeaderBoardController::LoginFailed() {
    invitationWaits_ = false;
    SceneObject* message = loginFailedMessage.Get();
    // A message still on screen is not timed again, so failures in quick succession share the
    // first 2.5 second close.
    if (message && !message->ActiveSelf()) {
        message->SetActive(true);
        Invoke(&LeaderBoardController::LoginFailedMessageClose, 2.5f);
    }
    Shown(askToJoinLeaderBoardPanel, false);
}

void LeaderBoardController::LoginFailedMessageClose() {
    // The button comes back as the message goes, so after a failure the player can sign in again.
    Shown(loginButton, true);
    Shown(loginFailedMessage, false);
}

void LeaderBoardController::ShowLeaderBoardPopUpButtonCall() {
    // Button and panel swap places here, and CloseLeaderBoardButtonCall swaps them back.
    Shown(showLeaderBoardPopUpButton, false);
    Shown(leaderBoardPanel, true);
}

void LeaderBoardController::CloseLeaderBoardButtonCall() {
    Shown(showLeaderBoardPopUpButton, true);
    Shown(loginButton, false);
    Shown(leaderBoardPanel, false);
}

void LeaderBoardController::ShowLeaderBoardButtonCall(std::string leaderBoardID) {
    // The score is sent before the board is asked for, but nothing waits for the answer, so the
    // board may open before the score is accepted.
    SubmitScoresAllGooglePlay();
    // HS is the one name mapped to a board; with any other the score is still submitted but no
    // board opens.
    if (leaderBoardID == "HS") ShowLeaderBoard(GPGSIds::leaderboard_high_score);
}

void LeaderBoardController::ShowLeaderBoard(const std::string& lbId) {
    if (!playServicesLogined || !Instance) return;
    Instance->GetEngine().Games().Client().ShowLeaderboardUI(lbId);
}

void LeaderBoardController::SubmitScoresAllGooglePlay() {
    if (!playServicesLogined) return;
    const int64_t dunks = GetEngine().Prefs().GetInt(PrefKeys::Dunks);
    SubmitScoreGooglePlay(dunks, GPGSIds::leaderboard_high_score,
                          WeakAction(*this, &LeaderBoardController::ScoreAdded));
}

void LeaderBoardController::SubmitScoreGooglePlayButtonCall(std::string leaderBoardID) {
    // Here a name other than HS submits nothing, unlike in ShowLeaderBoardButtonCall.
    if (leaderBoardID != "HS") return;
    const int64_t dunks = GetEngine().Prefs().GetInt(PrefKeys::Dunks);
    SubmitScoreGooglePlay(dunks, GPGSIds::leaderboard_high_score,
                          WeakAction(*this, &LeaderBoardController::ScoreAdded));
}

void LeaderBoardController::SubmitScoreGooglePlay(int64_t score, const std::string& lbId,
                                                  WeakAction EventCalled) {
    if (!playServicesLogined || !Instance) return;
    Engine* e = &Instance->GetEngine();
    // The callback takes copies of this text and of the id, because the answer may come after this
    // method has returned and lbId is only a reference.
    const std::string shown = std::to_string(score);
    e->GetLog().Info("Calling " + EscapeForLog(lbId) + " : " + shown);
    e->Games().Client().ReportScore(score, lbId, [e, lbId, shown, EventCalled](bool accepted) {
        // A refused score runs no callback and is not sent again from here; a later submission
        // sends whatever best is stored by then.
        if (!accepted) return;
        e->GetLog().Info(EscapeForLog(lbId) + " : " + shown);
        RunOrNote(EventCalled, e->GetLog(), "a score answer");
    });
}

void LeaderBoardController::ScoreAdded() {
    // Reads the stored value anew, so the number logged can differ from the one submitted if Dunks
    // changed in between.
    GetLog().Info("Result = " + std::to_string(GetEngine().Prefs().GetInt(PrefKeys::Dunks)));
}

void LeaderBoardController::Describe(ComponentSchema<LeaderBoardController>& s) {
    using C = LeaderBoardController;
    s.Field("showLeaderBoardPopUpButton", &C::showLeaderBoardPopUpButton)
        .Field("loginButton", &C::loginButton)
        .Field("leaderBoardPanel", &C::leaderBoardPanel)
        .Field("internetNotReachablePopup", &C::internetNotReachablePopup)
        .Field("askToJoinLeaderBoardPanel", &C::askToJoinLeaderBoardPanel)
        .Field("loginFailedMessage", &C::loginFailedMessage)
        .Field("leaderBoredMainObject", &C::leaderBoredMainObject)
        .Method("AskToJoinLeaderBoard", &C::AskToJoinLeaderBoard)
        .Method("internetNotAvailable", &C::internetNotAvailable)
        .Method("LoginBuutonCall", &C::LoginBuutonCall)
        .Method("LoginSuccessfull", &C::LoginSuccessfull)
        .Method("LoginFailed", &C::LoginFailed)
        .Method("LoginFailedMessageClose", &C::LoginFailedMessageClose)
        .Method("CloseNoInternetPanel", &C::CloseNoInternetPanel)
        .Method("ShowLeaderBoardPopUpButtonCall", &C::ShowLeaderBoardPopUpButtonCall)
        .Method("CloseLeaderBoardButtonCall", &C::CloseLeaderBoardButtonCall)
        .Method("ShowLeaderBoardButtonCall", &C::ShowLeaderBoardButtonCall)
        .Method("SubmitScoresAllGooglePlay", &C::SubmitScoresAllGooglePlay)
        .Method("SubmitScoreGooglePlayButtonCall", &C::SubmitScoreGooglePlayButtonCall)
        .Method("ScoreAdded", &C::ScoreAdded);
}

// Returns the static members to their starting values, since they outlive any single component.
void LeaderBoardController::ResetClassFields() {
    Instance = nullptr;
    playServicesLogined = false;
}

}  // namespace pd

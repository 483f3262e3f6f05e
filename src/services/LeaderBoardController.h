#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"
#include "services/WeakAction.h"

namespace pd {

// Signs the player in to the games service, submits the best score "Dunks" and runs the small
// panels around it. Persistent: the first one registers, later copies destroy themselves.
class LeaderBoardController : public Component {
public:
    ObjectRef showLeaderBoardPopUpButton;
    ObjectRef loginButton;
    ObjectRef leaderBoardPanel;
    ObjectRef internetNotReachablePopup;
    ObjectRef askToJoinLeaderBoardPanel;
    ObjectRef loginFailedMessage;
    ObjectRef leaderBoredMainObject;

    static LeaderBoardController* Instance;
    static bool playServicesLogined;

    static void LoginGooglePlay(WeakAction successEvent, WeakAction failEvent,
                                WeakAction noInternetEvent);
    void AskToJoinLeaderBoard();
    void internetNotAvailable();
    void LoginBuutonCall();
    void LoginSuccessfull();
    void LoginFailed();
    void LoginFailedMessageClose();
    void CloseNoInternetPanel();
    void ShowLeaderBoardPopUpButtonCall();
    void CloseLeaderBoardButtonCall();
    void ShowLeaderBoardButtonCall(std::string leaderBoardID);
    static void ShowLeaderBoard(const std::string& lbId);
    void SubmitScoresAllGooglePlay();
    void SubmitScoreGooglePlayButtonCall(std::string leaderBoardID);
    // The score travels as an integer so a best above 2^24 is not rounded on its way.
    static void SubmitScoreGooglePlay(int64_t score, const std::string& lbId,
                                      WeakAction EventCalled);
    void ScoreAdded();

    void OnCreated() override;
    void OnDestroyed() override;
    void Update() override;

    static void Describe(ComponentSchema<LeaderBoardController>& s);
    static void ResetClassFields();

private:
    // Whether a popup or panel of another part of the game is up.
    bool AnotherPopupIsUp() const;

    bool invitationWaits_ = false;  // the invitation is due and waits for the screen to clear
};

}  // namespace pd

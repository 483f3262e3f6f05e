#include "services/LeaderBoardController.h"

namespace pd {

LeaderBoardController* LeaderBoardController::Instance = nullptr;
bool LeaderBoardController::playServicesLogined = false;

void LeaderBoardController::LoginGooglePlay(WeakAction, WeakAction, WeakAction) {}
void LeaderBoardController::AskToJoinLeaderBoard() {}
void LeaderBoardController::internetNotAvailable() {}
void LeaderBoardController::LoginBuutonCall() {}
void LeaderBoardController::LoginSuccessfull() {}
void LeaderBoardController::LoginFailed() {}
void LeaderBoardController::LoginFailedMessageClose() {}
void LeaderBoardController::CloseNoInternetPanel() {}
void LeaderBoardController::ShowLeaderBoardPopUpButtonCall() {}
void LeaderBoardController::CloseLeaderBoardButtonCall() {}
void LeaderBoardController::ShowLeaderBoardButtonCall(std::string) {}
void LeaderBoardController::ShowLeaderBoard(const std::string&) {}
void LeaderBoardController::SubmitScoresAllGooglePlay() {}
void LeaderBoardController::SubmitScoreGooglePlayButtonCall(std::string) {}
void LeaderBoardController::SubmitScoreGooglePlay(int64_t, const std::string&, WeakAction) {}
void LeaderBoardController::ScoreAdded() {}
void LeaderBoardController::OnCreated() {}
void LeaderBoardController::OnDestroyed() {}
void LeaderBoardController::Describe(ComponentSchema<LeaderBoardController>&) {}
void LeaderBoardController::ResetClassFields() {
    Instance = nullptr;
    playServicesLogined = false;
}

}  // namespace pd

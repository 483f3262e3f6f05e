/*
 * Polls the sign-in flag at start and on each update and shows one of two objects to match, so a
 * sign-in that finishes while the panel is open needs no event.
 */
#include "menus/ScoresPanel.h"

#include "audio/SoundManager.h"
#include "platform/core/Log.h"
#include "services/LeaderBoardController.h"

namespace pd {

namespace {
void Show(const ObjectRef& ref, bool on) {
    // An unset reference is skipped, and SetActive runs only on a real change, not on each frame's
    // poll.
    if (SceneObject* o = ref.Get(); o && o->ActiveSelf() != on) o->SetActive(on);
}
// The board's short name, as the leaderboard's own panel passes it.
const char* const kBoard = "HS";
}  // namespace

void ScoresPanel::Start() {
    Follow();
}

void ScoresPanel::Update() {
    Follow();
}

void ScoresPanel::Follow() {
    const bool signedIn = LeaderBoardController::playServicesLogined;
    Show(signedOutHint, !signedIn);
    Show(boardButton, signedIn);
}

void ScoresPanel::ShowBoard() {
    SoundManager::Effect(*this, &SoundManager::buttonClick);
    LeaderBoardController* lb = LeaderBoardController::Instance;
    // The click sound has already played by now, so the button still answers without a controller.
    if (!lb) {
        GetLog().Error("ScoresPanel: no LeaderBoardController in the game; no board to show");
        return;
    }
    lb->ShowLeaderBoardButtonCall(kBoard);
}

void ScoresPanel::Describe(ComponentSchema<ScoresPanel>& s) {
    s.Field("signedOutHint", &ScoresPanel::signedOutHint)
        .Field("boardButton", &ScoresPanel::boardButton)
        .Method("ShowBoard", &ScoresPanel::ShowBoard);
}

}  // namespace pd

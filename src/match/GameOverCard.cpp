#include "match/GameOverCard.h"

#include <string>

#include "common/PrefKeys.h"
#include "common/SceneLookup.h"
#include "match/BallGenerate.h"
#include "match/DunksCounter.h"
#include "match/FloorBallFree.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/tween/Tween.h"

namespace pd {

void GameOverCard::Start() {
    shown_ = false;
    figuresOf_ = -1;
    bestAtRoundStart_ = GetEngine().Prefs().GetInt(PrefKeys::Dunks);
    if (SceneObject* card = Card.Get()) card->SetActive(false);
    ShowNewBest(false);
}

void GameOverCard::ShowNewBest(bool show) {
    SceneObject* badge = NewBest.Get();
    if (!badge) return;
    Tween::Kill(*badge);
    badge->SetLocalScale({1, 1, 1});
    badge->SetActive(show);
    if (show) {
        Tween::ScaleTo(*badge, {NewBestPulse, NewBestPulse, 1}, 0.5f).SetLoops(-1, Loop::Yoyo);
    }
}

bool GameOverCard::RoundIsOver() {
    // The lives first: the lookup by name is the dearer question, asked every frame.
    if (FloorBallFree::Counter > 0) return false;
    auto* launcher = SceneLookup::FindComponent<BallGenerate>(GetScene(), "BallGenerate");
    return launcher && !launcher->IsEnabled();
}

void GameOverCard::ShowFigures() {
    figuresOf_ = DunksCounter::DunksCount;
    SceneLookup::SetText(ScoreText.Get(), std::to_string(DunksCounter::DunksCount));
    SceneLookup::SetText(BestText.Get(),
                         std::to_string(GetEngine().Prefs().GetInt(PrefKeys::Dunks)));
}

void GameOverCard::Update() {
    const bool over = RoundIsOver();
    // The hidden card follows the score, so its texts are rendered ahead, not as it shows.
    if (!shown_ && figuresOf_ != DunksCounter::DunksCount) ShowFigures();
    if (over == shown_) return;
    shown_ = over;
    const int best = GetEngine().Prefs().GetInt(PrefKeys::Dunks);
    if (over) {
        ShowFigures();
        ShowNewBest(best > bestAtRoundStart_);
    } else {
        bestAtRoundStart_ = best;  // the restart: a new round begins from the best as it stands
    }
    if (SceneObject* card = Card.Get()) card->SetActive(over);
}

void GameOverCard::Describe(ComponentSchema<GameOverCard>& s) {
    s.Field("Card", &GameOverCard::Card)
        .Field("ScoreText", &GameOverCard::ScoreText)
        .Field("BestText", &GameOverCard::BestText)
        .Field("NewBest", &GameOverCard::NewBest)
        .Field("NewBestPulse", &GameOverCard::NewBestPulse);
}

}  // namespace pd

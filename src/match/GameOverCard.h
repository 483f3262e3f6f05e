#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// The end of a round made plain: while the round is over (no lives, the launcher stopped) the
// card with the round's score and the best is shown over the court; the restart takes it away.
// When the saved best rose during the round, the card says so. It only watches; the round's
// rules stay with the floor and the round controller.
class GameOverCard : public Component {
public:
    ObjectRef Card;
    ObjectRef ScoreText;
    ObjectRef BestText;
    ObjectRef NewBest;           // shown on the card only when the round raised the saved best
    float NewBestPulse = 1.08f;  // the badge breathes between its size and this share of it

    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<GameOverCard>& s);

private:
    bool RoundIsOver();
    void ShowFigures();
    void ShowNewBest(bool show);
    bool shown_ = false;
    int bestAtRoundStart_ = 0;
    int figuresOf_ = -1;  // the score the card's texts show
};

}  // namespace pd

#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// The end of a round made plain: while the round is over (no lives, the launcher stopped) the
// card with the round's score and the best is shown over the court; the restart takes it away.
// It only watches; the round's rules stay with the floor and the round controller.
class GameOverCard : public Component {
public:
    ObjectRef Card;
    ObjectRef ScoreText;
    ObjectRef BestText;

    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<GameOverCard>& s);

private:
    bool RoundIsOver();
    void ShowFigures();
    bool shown_ = false;
    int figuresOf_ = -1;  // the score the card's texts show
};

}  // namespace pd

#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectId.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// Fires the balls one at a time from the cannons' launch points. A ball in flight is a child of
// the launcher; the enabled flag of this component is the running switch of a round.
class BallGenerate : public Component {
public:
    std::vector<ObjectRef> Ball;  // templates: 0 the ordinary ball, 1 the two-point ball
    std::vector<Vec2> BallPos;    // launch points, one per cannon
    std::vector<ObjectId> Balls;  // balls lying on the floor until the next round
    int CounterForBall = 0;
    int BallNumber = 0;

    void GenerationDelay();
    void BallGen();

    void Start() override;
    void DumpState(nlohmann::ordered_json& object) const override;
    static void Describe(ComponentSchema<BallGenerate>& s);

private:
    int RandomNumber = 0;
    ObjectId tempBall;
};

}  // namespace pd

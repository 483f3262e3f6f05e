#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// The lives left, always on screen in small: the children of `Hearts` in order, one per life,
// full while that many lives remain and faint once lost. The hearts panel still comes and goes
// with each change as before.
class LivesDisplay : public Component {
public:
    ObjectRef Hearts;
    float LostAlpha = 0.25f;

    void Update() override;
    static void Describe(ComponentSchema<LivesDisplay>& s);

private:
    // What the hearts were last painted for: finding each heart's colour part is a cross cast,
    // too dear to repeat every frame for lives that change a few times a round.
    std::vector<ObjectId> painted_;
    int paintedLives_ = 0;
    uint64_t paintedAt_ = 0;  // the scene's lookup count when they were last compared
    ObjectId paintedHearts_;
    float paintedAlpha_ = 0;
};

}  // namespace pd

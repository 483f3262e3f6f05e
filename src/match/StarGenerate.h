#pragma once
#include <vector>

#include "common/SceneLookup.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectId.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class BallGenerate;

// Pops stars up at one fixed interval per round, and clears them when the third ball is lost.
class StarGenerate : public Component {
public:
    ObjectRef StarBones;              // the star template
    ObjectRef StarText;               // shows the saved total
    std::vector<ObjectId> StarsShow;  // spawned and not collected; some may have expired since

    void StarFunc();
    void StarGen();

    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<StarGenerate>& s);

private:
    SceneLookup::KeptComponent<BallGenerate> launcher_;  // asked every frame
};

}  // namespace pd

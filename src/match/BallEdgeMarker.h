#pragma once
#include "common/SceneLookup.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"
#include "platform/core/ResourcePath.h"

namespace pd {

class BallGenerate;

// Shows where the ball in flight is while it is out of the view: a small marker at the nearest
// edge, at the ball's x along the top or bottom and at its y along a side, with the ball's own
// skin inside. It draws and nothing more: no collider, and it reads the ball without moving it.
class BallEdgeMarker : public Component {
public:
    ObjectRef Marker;   // the marker, a sprite pointing outwards; hidden while the ball is seen
    ObjectRef Picture;  // inside the marker, a sprite that takes the ball's skin
    SpritePath TopSprite;
    SpritePath BottomSprite;
    SpritePath SideSprite;    // points right; flipped for the left edge
    float Inset = 0.5f;       // world units from the edge to the marker's centre
    float FarDistance = 6.f;  // beyond the edge by this much, the marker is at its smallest:
    float FarScale = 0.6f;    // this share of the size the scene gives it

    void Start() override;
    void Update() override;
    static void Describe(ComponentSchema<BallEdgeMarker>& s);

private:
    SceneObject* BallInFlight();
    void Hide();

    SceneLookup::KeptComponent<BallGenerate> launcher_;
    bool shown_ = false;
    Vec3 size_{1, 1, 1};  // the marker's scale as the scene sets it
};

}  // namespace pd

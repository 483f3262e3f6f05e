/*
 * Points at the ball in flight from the edge of the view while the ball is wholly outside it. Each
 * update finds the ball among the launcher's children, measures how far it is past the four edges,
 * and then either hides the marker or places, scales and dresses it. The marker's active state is
 * switched only when it changes, with shown_ as the record, so other code toggling the marker
 * would put the two out of step.
 */
#include "match/BallEdgeMarker.h"

#include <algorithm>

#include "match/BallGenerate.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

namespace pd {

void BallEdgeMarker::Start() {
    if (SceneObject* marker = Marker.Get()) size_ = marker->LocalScale();
    // Claimed as shown so that Hide does not return early and really switches off a marker the
    // scene left active.
    shown_ = true;
    Hide();
}

void BallEdgeMarker::Hide() {
    if (!shown_) return;
    shown_ = false;
    if (SceneObject* marker = Marker.Get()) marker->SetActive(false);
}

SceneObject* BallEdgeMarker::BallInFlight() {
    BallGenerate* launcher = launcher_.Find(GetScene(), "BallGenerate");
    if (!launcher || !launcher->IsEnabled()) return nullptr;
    // The ball in flight is the launcher's child still tagged for play.
    const auto& children = launcher->Object().Children();
    // Searched from the newest child back, so the latest ball wins if several carry the tag.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->CompareTag("Ball")) return *it;
    }
    return nullptr;
}

void BallEdgeMarker::Update() {
    SceneObject* ball = BallInFlight();
    const Camera* camera = ball ? Camera::Main(GetScene()) : nullptr;
    SceneObject* marker = Marker.Get();
    if (!ball || !camera || !marker) {
        Hide();
        return;
    }
    const Vec3 low = camera->ScreenToWorld({0, 0, 0});
    const Vec3 high = camera->ScreenToWorld(
        {static_cast<float>(camera->PixelWidth()), static_cast<float>(camera->PixelHeight()), 0});
    const Vec3 p = ball->Position();
    float radius = 0;
    if (auto* circle = ball->GetComponent<CircleCollider>()) {
        radius = circle->radius * ball->WorldScale().x;
    }
    // How far the ball is past each edge; out of sight once wholly past one of them.
    enum Edge { Top, Bottom, Left, Right };
    // Positive means the ball's centre is beyond that edge. With the top at 5, a radius of 0.5 and
    // the ball at y 5.3, the value is 0.3 and the ball still counts as seen; at 5.6 it does not.
    // On a tie the earlier edge in the enum wins, so top or bottom goes before a side.
    float past[4];
    past[Top] = p.y - high.y;
    past[Bottom] = low.y - p.y;
    past[Left] = low.x - p.x;
    past[Right] = p.x - high.x;
    const int edge = static_cast<int>(std::max_element(past, past + 4) - past);
    if (past[edge] <= radius) {
        Hide();
        return;
    }
    // Along the edge it follows the ball, kept on the view at a corner.
    Vec3 at{std::clamp(p.x, low.x + Inset, std::max(low.x + Inset, high.x - Inset)),
            std::clamp(p.y, low.y + Inset, std::max(low.y + Inset, high.y - Inset)), 0};
    const SpritePath* art = &SideSprite;
    // Only the coordinate across the chosen edge is replaced; the other keeps its clamped value.
    if (edge == Top) {
        at.y = high.y - Inset;
        art = &TopSprite;
    } else if (edge == Bottom) {
        at.y = low.y + Inset;
        art = &BottomSprite;
    } else {
        at.x = edge == Left ? low.x + Inset : high.x - Inset;
    }
    if (!shown_) {
        shown_ = true;
        marker->SetActive(true);
    }
    marker->SetPosition(at);
    // With the defaults, a ball 3 units past the edge gives far 0.5 and scale 0.8; from 6 units on
    // it stays at 0.6. A FarDistance of zero or less avoids the division and uses FarScale at
    // once.
    const float far = FarDistance > 0 ? std::min(past[edge] / FarDistance, 1.f) : 1.f;
    const float scale = 1.f + (FarScale - 1.f) * far;
    // Scaled from the size saved in Start, since scaling the current size would compound every
    // frame.
    marker->SetLocalScale({size_.x * scale, size_.y * scale, size_.z});
    if (auto* sprite = marker->GetComponent<Sprite>()) {
        if (sprite->SpriteName() != art->path) sprite->SetSprite(art->path);
        sprite->flipX = edge == Left;
    }
    if (auto* picture = Picture.Get() ? Picture.Get()->GetComponent<Sprite>() : nullptr) {
        if (auto* skin = ball->GetComponent<Sprite>();
            skin && picture->SpriteName() != skin->SpriteName()) {
            picture->SetSprite(skin->SpriteName());
        }
    }
}

void BallEdgeMarker::Describe(ComponentSchema<BallEdgeMarker>& s) {
    s.Field("Marker", &BallEdgeMarker::Marker)
        .Field("Picture", &BallEdgeMarker::Picture)
        .Field("TopSprite", &BallEdgeMarker::TopSprite)
        .Field("BottomSprite", &BallEdgeMarker::BottomSprite)
        .Field("SideSprite", &BallEdgeMarker::SideSprite)
        .Field("Inset", &BallEdgeMarker::Inset)
        .Field("FarDistance", &BallEdgeMarker::FarDistance)
        .Field("FarScale", &BallEdgeMarker::FarScale);
}

}  // namespace pd

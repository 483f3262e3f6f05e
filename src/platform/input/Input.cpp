/*
 * Keeps the touch, back key and typed text as state the game reads each frame. The began, ended,
 * back-pressed and typed marks last until EndFrame, while held and position carry over. Finger
 * events drive Press, Move and Release through the front of fingers_ only.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace pd {

// A tap that starts and lifts between two calls leaves began_ and ended_ both set with held_
// false, so it can still be seen.
void Input::EndFrame() {
    began_ = false;
    ended_ = false;
    backDown_ = false;
    typed_.clear();
}

void Input::SetMultiTouch(bool on) {
    multiTouch_ = on;
    // Fingers beyond the primary stop counting at once rather than when they lift.
    if (!on && fingers_.size() > 1) fingers_.resize(1);
}

void Input::Press(Vec2 screen) {
    if (ignoring_) return;
    // The mark lasts until Release, even if new touches are allowed again meanwhile.
    if (!held_ && ignoreNew_) {
        ignoring_ = true;
        return;
    }
    if (!held_) began_ = true;
    held_ = true;
    position_ = screen;
}

void Input::Move(Vec2 screen) {
    if (held_) position_ = screen;
}

void Input::Release() {
    ignoring_ = false;
    if (held_) ended_ = true;
    held_ = false;
}

void Input::Back(bool down) {
    if (!down) backSwallowed_ = false;
    if (backSwallowed_) return;  // the key repeating while held
    if (down && !backHeld_) backDown_ = true;
    backHeld_ = down;
}

void Input::SwallowBack() {
    backDown_ = backHeld_ = false;
    backSwallowed_ = true;
}

void Input::FingerDown(int64_t id, Vec2 screen) {
    auto known = std::find_if(fingers_.begin(), fingers_.end(),
                              [id](const Finger& f) { return f.id == id; });
    if (known != fingers_.end()) return FingerMove(id, screen);
    if (std::find(ignoredFingers_.begin(), ignoredFingers_.end(), id) != ignoredFingers_.end()) {
        return;
    }
    if (ignoreNew_) return ignoredFingers_.push_back(id);
    // This finger is not recorded, so its later moves and lift find no entry and do nothing.
    if (!fingers_.empty() && !multiTouch_) return;
    fingers_.push_back({id, screen});
    if (fingers_.size() == 1) Press(screen);
}

void Input::FingerMove(int64_t id, Vec2 screen) {
    for (auto& f : fingers_) {
        if (f.id != id) continue;
        f.position = screen;
        if (&f == &fingers_.front()) Move(screen);
        return;
    }
}

void Input::FingerUp(int64_t id) {
    std::erase(ignoredFingers_, id);
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [id](const Finger& f) { return f.id == id; });
    if (it == fingers_.end()) return;
    const bool primary = it == fingers_.begin();
    fingers_.erase(it);
    if (!primary) return;
    // Must come before Press, which sets began_ only when nothing is held: a handover then shows
    // an end and a beginning in one frame.
    Release();
    // The next finger carries on as a new touch, as a phone reports it.
    if (!fingers_.empty()) Press(fingers_.front().position);
}

void Input::CancelAll() {
    // Cleared directly, since lifting fingers one by one through FingerUp would press the next
    // one.
    fingers_.clear();
    ignoredFingers_.clear();
    Release();
    Back(false);
}

}  // namespace pd

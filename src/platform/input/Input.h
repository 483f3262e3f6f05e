#pragma once
#include "platform/core/Math.h"

namespace pd {

// The primary touch and the back key, from SDL or from a script. Positions are screen pixels,
// origin at the bottom left, as the camera's screen-to-world expects.
class Input {
public:
    void EndFrame();  // "began this frame" lasts one frame

    bool TouchBegan() const { return began_; }
    bool TouchHeld() const { return held_; }
    bool TouchEnded() const { return ended_; }
    Vec2 TouchPosition() const { return position_; }
    bool BackPressed() const { return backDown_; }
    bool BackHeld() const { return backHeld_; }
    bool MultiTouch() const { return multiTouch_; }
    void SetMultiTouch(bool on) { multiTouch_ = on; }

    void Press(Vec2 screen);
    void Move(Vec2 screen);
    void Release();
    void Back(bool down);

private:
    bool began_ = false, held_ = false, ended_ = false;
    bool backDown_ = false, backHeld_ = false;
    bool multiTouch_ = true;
    Vec2 position_;
};

}  // namespace pd

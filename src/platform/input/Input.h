#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace pd {

// The primary touch and the back key, from SDL or from a script. Positions are screen pixels,
// origin at the bottom left, as the camera's screen-to-world expects.
//
// Press/Move/Release drive the primary touch directly (scripts, tests). Finger* take the
// device's fingers by id: the oldest finger down is the primary touch; with multi-touch off
// every finger that lands while another is down is ignored for its whole life.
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
    void SetMultiTouch(bool on);
    // Fingers on the screen that count (at most 1 with multi-touch off).
    int TouchCount() const { return static_cast<int>(fingers_.size()); }

    void Press(Vec2 screen);
    void Move(Vec2 screen);
    void Release();
    void Back(bool down);
    // The back key's press was taken (it closed an ad): it reads as up until it is let go.
    void SwallowBack();

    // Text typed this frame, for a field being edited: UTF-8, with '\b' for a character erased
    // and '\n' for Enter. Cleared at the end of the frame.
    const std::string& Typed() const { return typed_; }
    void Type(std::string_view text) { typed_ += text; }

    void FingerDown(int64_t id, Vec2 screen);
    void FingerMove(int64_t id, Vec2 screen);
    void FingerUp(int64_t id);
    // Lets go of every finger and the back key, as when the app leaves the foreground.
    void CancelAll();

    // While on, a touch that begins (a press, any finger that lands) is ignored for its whole
    // life: the screen still shows a scene that is gone, and the touch would land on whatever
    // the new one has there. Touches already down go on; the back key is not aimed and counts.
    void SetNewTouchesIgnored(bool on) { ignoreNew_ = on; }
    bool NewTouchesIgnored() const { return ignoreNew_; }

private:
    struct Finger {
        int64_t id;
        Vec2 position;
    };
    bool began_ = false, held_ = false, ended_ = false;
    bool backDown_ = false, backHeld_ = false;
    bool backSwallowed_ = false;
    bool multiTouch_ = true;
    Vec2 position_;
    std::vector<Finger> fingers_;  // oldest first
    std::string typed_;
    bool ignoreNew_ = false;
    bool ignoring_ = false;                // the primary touch began while new ones were ignored
    std::vector<int64_t> ignoredFingers_;  // fingers that landed then, until they lift
};

}  // namespace pd

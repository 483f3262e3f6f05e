#include "platform/input/Input.h"

namespace pd {

void Input::EndFrame() {
    began_ = false;
    ended_ = false;
    backDown_ = false;
}

void Input::Press(Vec2 screen) {
    if (!held_) began_ = true;
    held_ = true;
    position_ = screen;
}

void Input::Move(Vec2 screen) {
    if (held_) position_ = screen;
}

void Input::Release() {
    if (held_) ended_ = true;
    held_ = false;
}

void Input::Back(bool down) {
    if (down && !backHeld_) backDown_ = true;
    backHeld_ = down;
}

}  // namespace pd

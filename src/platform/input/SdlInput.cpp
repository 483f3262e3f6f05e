#include "platform/input/SdlInput.h"

#include "platform/input/Input.h"

namespace pd {

namespace {
// Finger ids are only unique within their touch device.
int64_t FingerKey(const SDL_TouchFingerEvent& f) {
    return static_cast<int64_t>(f.fingerId) ^ (static_cast<int64_t>(f.touchId) << 32);
}
}  // namespace

void SdlInput::ConfigureHints() {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
}

bool SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_FINGERDOWN: {
            const Vec2 p = view_.FromNormalized(e.tfinger.x, e.tfinger.y);
            // A touch that lands on the letterbox bars is not a touch of the game.
            if (view_.Contains(p)) input_.FingerDown(FingerKey(e.tfinger), p);
            return true;
        }
        case SDL_FINGERMOTION:
            input_.FingerMove(FingerKey(e.tfinger),
                              view_.Clamp(view_.FromNormalized(e.tfinger.x, e.tfinger.y)));
            return true;
        case SDL_FINGERUP:
            input_.FingerUp(FingerKey(e.tfinger));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            return true;  // already seen as fingers
        case SDL_TEXTINPUT:
            input_.Type(e.text.text);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Scancode sc = e.key.keysym.scancode;
            // A field being edited (SDL's text input is on) takes the erase and Enter keys.
            if (e.type == SDL_KEYDOWN && SDL_IsTextInputActive()) {
                if (sc == SDL_SCANCODE_BACKSPACE) input_.Type("\b");
                if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) input_.Type("\n");
            }
            if (sc != SDL_SCANCODE_AC_BACK && sc != SDL_SCANCODE_ESCAPE) return false;
            if (e.key.repeat) return true;
            input_.Back(e.type == SDL_KEYDOWN);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace pd

/*
 * Turns SDL's app events into engine calls. The constructor hooks a static callback into SDL,
 * which passes each event to Handle at once, and the destructor unhooks it. One flag pairs leaving
 * with returning, so a repeated event of either kind does nothing.
 */
#include "platform/app/AppLifecycle.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

AppLifecycle::AppLifecycle(Engine& engine) : engine_(engine) {
    SDL_AddEventWatch(&AppLifecycle::Watch, this);
}

AppLifecycle::~AppLifecycle() {
    // SDL finds the watch by callback and pointer together, so both must match the constructor's.
    SDL_DelEventWatch(&AppLifecycle::Watch, this);
}

int AppLifecycle::Watch(void* self, SDL_Event* event) {
    static_cast<AppLifecycle*>(self)->Handle(*event);
    // SDL ignores a watch's return value; the event still reaches the queue.
    return 1;
}

void AppLifecycle::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_APP_WILLENTERBACKGROUND:
            if (background_) return;
            background_ = true;
            engine_.GetLog().Info("app: to the background");
            // A finger down when the app left will never report its lift.
            engine_.GetInput().CancelAll();
            // The game waits while nobody sees it; the sound stops before this call returns.
            engine_.Hold("background");
            engine_.Audio().Pause(true);
            engine_.Prefs().Flush();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (!background_) return;
            background_ = false;
            engine_.GetLog().Info("app: back to the foreground");
            engine_.Release("background");
            // Asked after the release: if something else still holds the engine, the sound stays
            // paused.
            engine_.Audio().Pause(engine_.HeldEverywhere());
            break;
        case SDL_APP_TERMINATING:
            engine_.GetLog().Info("app: terminating");
            engine_.Prefs().Flush();
            break;
        default:
            break;
    }
}

}  // namespace pd

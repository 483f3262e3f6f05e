#pragma once
#include <SDL.h>

namespace pd {

class Engine;

// The app's life on a phone: going to the background saves the preferences and pauses the
// sound, coming back resumes it, being terminated saves. SDL reports these through an event
// watch, because on Android the app must have saved before the event call returns.
class AppLifecycle {
public:
    explicit AppLifecycle(Engine& engine);
    ~AppLifecycle();
    AppLifecycle(const AppLifecycle&) = delete;
    AppLifecycle& operator=(const AppLifecycle&) = delete;

    bool InBackground() const { return background_; }
    // What the watch does with one event; also the entry for events already taken off the queue.
    void Handle(const SDL_Event& event);

private:
    static int Watch(void* self, SDL_Event* event);

    Engine& engine_;
    bool background_ = false;
};

}  // namespace pd

#pragma once

namespace pd {

class Engine;

// The browser page around the game (src/platform/web/index.html). The page tells the game of a
// hidden tab, a phone turned sideways, the back gesture and a page about to go; the game tells
// the page when its first frame is shown and when the player has quit. Only the browser build
// has one.
class WebPage {
public:
    // What the page reports; the numbers are the page's.
    // Later: the match's files, which come after the menu's first frame, are in.
    enum class Event {
        Back = 0,
        Hidden = 1,
        Shown = 2,
        Sideways = 3,
        Upright = 4,
        Save = 5,
        Later = 6
    };

    // The page learns that the game runs, and says whether the match's files are still coming.
    explicit WebPage(Engine& engine);
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    void Handle(Event event);
    // After each frame of the game; `shown` once the game's first frame is on the screen.
    void AfterFrame(bool shown);
    // Seconds of game time so far, for the page's tests.
    double GameTime() const;
    // The run is over: everything is saved, and the page leaves once the browser's storage has
    // the save (or says that it has not).
    void Leave();

private:
    void Save();
    void PushBackKey(unsigned type);

    Engine& engine_;
    bool releaseHidden_ = false;
    bool toldShown_ = false;
    bool backUp_ = false;  // the back key is down for a frame
};

}  // namespace pd

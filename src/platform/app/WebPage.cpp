#include "platform/app/WebPage.h"

#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

namespace {

constexpr const char* kHiddenTab = "hidden-tab";
constexpr const char* kLandscape = "landscape";

}  // namespace

WebPage::WebPage(Engine& engine) : engine_(engine) {
    const int laterComing =
        EM_ASM_INT({ return Module.pageReady ? Module.pageReady($0) : 0; }, this);
    engine_.SetAssetsArriving(laterComing != 0);
}

void WebPage::Handle(Event event) {
    switch (event) {
        case Event::Back:
            // As the phone's own back key arrives: down now, up after a frame has seen it held.
            PushBackKey(SDL_KEYDOWN);
            backUp_ = true;
            break;
        case Event::Hidden:
            // The browser may drop a hidden tab without a word: what was won is saved now.
            Save();
            engine_.GetInput().CancelAll();  // a finger down when the tab went never lifts
            // No frame runs in a hidden tab to pause the sound for the hold: it stops now, and
            // the engine starts it again when the hold ends.
            engine_.Audio().Pause(true);
            engine_.Hold(kHiddenTab);
            releaseHidden_ = false;
            break;
        case Event::Shown:
            // The first frame back spans all the time the tab was hidden: it passes held.
            releaseHidden_ = true;
            break;
        case Event::Sideways:
            engine_.GetInput().CancelAll();
            engine_.Hold(kLandscape);
            break;
        case Event::Upright:
            engine_.Release(kLandscape);
            break;
        case Event::Save:
            Save();
            break;
        case Event::Later:
            engine_.SetAssetsArriving(false);
            engine_.GetLog().Info("app: the match's files are in");
            break;
    }
}

void WebPage::PushBackKey(unsigned type) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    e.key.keysym.sym = SDLK_AC_BACK;
    SDL_PushEvent(&e);
}

void WebPage::AfterFrame(bool shown) {
    if (backUp_) {
        backUp_ = false;
        PushBackKey(SDL_KEYUP);
    }
    if (releaseHidden_) {
        releaseHidden_ = false;
        engine_.Release(kHiddenTab);
    }
    if (shown && !toldShown_) {
        toldShown_ = true;
        EM_ASM({
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
    }
}

double WebPage::GameTime() const {
    return engine_.Time().time;
}

void WebPage::Save() {
    // The store writes into the page's memory and then asks for a copy into IndexedDB.
    engine_.Prefs().Flush();
}

void WebPage::Leave() {
    Save();
    engine_.Audio().Pause(true);
    EM_ASM({ Module.leavePage($0 != 0); }, engine_.Prefs().CanSave() ? 1 : 0);
}

}  // namespace pd

extern "C" {

// The page's calls; `page` is the number the page was given when the game started.
EMSCRIPTEN_KEEPALIVE void PaddleDunkPageEvent(pd::WebPage* page, int event) {
    if (page && event >= 0 && event <= static_cast<int>(pd::WebPage::Event::Later)) {
        page->Handle(static_cast<pd::WebPage::Event>(event));
    }
}

EMSCRIPTEN_KEEPALIVE double PaddleDunkGameTime(pd::WebPage* page) {
    return page ? page->GameTime() : -1;
}

}  // extern "C"

#endif

#include "platform/device/Device.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace pd {

std::optional<AdFill> ParseAdFill(std::string_view word) {
    if (word == "fill") return AdFill::Fill;
    if (word == "nofill") return AdFill::NoFill;
    return std::nullopt;
}

std::optional<SignIn> ParseSignIn(std::string_view word) {
    if (word == "ask") return SignIn::Ask;
    if (word == "accept") return SignIn::Accept;
    if (word == "refuse") return SignIn::Refuse;
    return std::nullopt;
}

Device::Device(Engine& engine) : engine_(engine), offline_(engine.Config().offline) {}

Device::~Device() {
    if (haptic_) SDL_HapticClose(haptic_);
}

bool Device::NetworkReachable() const {
    if (offline_) return false;
#ifdef __EMSCRIPTEN__
    // A page sees no network interfaces; the browser says whether it is online.
    return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
#endif
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (const ifaddrs* i = list; i && !up; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        const unsigned flags = i->ifa_flags;
        up = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) &&
             (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
}

void Device::Vibrate() {
    ++vibrations_;
    // Only a windowed run has SDL's video up; the haptic subsystem is opened on first use.
    if (!hapticTried_ && !engine_.Config().headless && SDL_WasInit(SDL_INIT_VIDEO)) {
        hapticTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            haptic_ = SDL_HapticOpen(0);
            if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
                SDL_HapticClose(haptic_);
                haptic_ = nullptr;
            }
        }
    }
#ifdef __EMSCRIPTEN__
    // Phones' browsers vibrate through the page; SDL has no haptic device there.
    if (EM_ASM_INT({ return navigator.vibrate && navigator.vibrate(300) ? 1 : 0; })) {
        engine_.GetLog().Info("device: vibrate");
        return;
    }
#endif
    if (haptic_ && SDL_HapticRumblePlay(haptic_, 0.75f, 300) == 0) {
        engine_.GetLog().Info("device: vibrate");
    } else {
        engine_.GetLog().Info("device: vibrate (no haptic device)");
    }
}

bool Device::IsAllowedUrl(const std::string& url) {
    return IsAllowedLink(url);  // one rule for the settings file and for what is opened
}

bool Device::OpenUrl(const std::string& url) {
    if (!IsAllowedUrl(url)) {
        engine_.GetLog().Error("device: refused to open \"" + EscapeForLog(url) +
                               "\": only http, https and market links are opened");
        return false;
    }
    engine_.GetLog().Info("device: open " + EscapeForLog(url));
    openedUrls_.push_back(url);
    if (engine_.Config().headless) return true;
    // SDL starts the system's opener (xdg-open on Linux) directly, with no shell in between.
    if (SDL_OpenURL(url.c_str()) != 0) {
        engine_.GetLog().Error(std::string("device: could not open the link: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string Device::PlatformName() const {
    return SDL_GetPlatform();
}

void Device::SetScreenNeverSleeps(bool on) {
    neverSleeps_ = on;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (on) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

void Device::Quit() {
    engine_.Quit();
}

}  // namespace pd

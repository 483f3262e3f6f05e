#pragma once
#include <string>
#include <vector>

#include "platform/app/AppOptions.h"

struct _SDL_Haptic;

namespace pd {

class Engine;

// Facts and services of the device the game runs on. Headless runs (tests, benchmarks) record
// what they would have done instead of buzzing or opening a browser.
class Device {
public:
    explicit Device(Engine& engine);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Some network interface other than loopback is up; never with --offline.
    bool NetworkReachable() const;
    // A short buzz of the haptic device where there is one; always counted and logged.
    void Vibrate();
    int Vibrations() const { return vibrations_; }
    // Only http, https and market links are opened; anything else is refused with an error.
    bool OpenUrl(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    std::string PlatformName() const;
    void SetScreenNeverSleeps(bool on);
    bool ScreenNeverSleeps() const { return neverSleeps_; }
    void Quit();

    // The command line of this run (defaults in tests).
    const AppOptions& Options() const { return options_; }
    void SetOptions(AppOptions options) { options_ = std::move(options); }

    // The scheme check OpenUrl applies.
    static bool IsAllowedUrl(const std::string& url);

private:
    Engine& engine_;
    AppOptions options_;
    int vibrations_ = 0;
    std::vector<std::string> openedUrls_;
    bool neverSleeps_ = false;
    bool hapticTried_ = false;
    _SDL_Haptic* haptic_ = nullptr;
};

}  // namespace pd

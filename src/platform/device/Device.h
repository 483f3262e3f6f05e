#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _SDL_Haptic;

namespace pd {

class Engine;

// How the sandbox service clients answer: every ad load fills or none does; the account chooser
// waits for the player or answers by itself.
enum class AdFill { Fill, NoFill };
enum class SignIn { Ask, Accept, Refuse };
struct ServiceOptions {
    AdFill ads = AdFill::Fill;
    SignIn signin = SignIn::Ask;
};
// From the words of the command line ("fill", "nofill"; "ask", "accept", "refuse").
std::optional<AdFill> ParseAdFill(std::string_view word);
std::optional<SignIn> ParseSignIn(std::string_view word);

// Facts and services of the device the game runs on. Headless runs (tests, benchmarks) record
// what they would have done instead of buzzing or opening a browser.
class Device {
public:
    explicit Device(Engine& engine);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Some network interface other than loopback is up; never while offline.
    bool NetworkReachable() const;
    // Starts as the engine's configuration says; a test may cut the network later.
    bool Offline() const { return offline_; }
    void SetOffline(bool offline) { offline_ = offline; }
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

    // What the sandbox clients are told (defaults in tests).
    const ServiceOptions& Options() const { return options_; }
    void SetOptions(ServiceOptions options) { options_ = options; }

    // The scheme check OpenUrl applies.
    static bool IsAllowedUrl(const std::string& url);

private:
    Engine& engine_;
    ServiceOptions options_;
    bool offline_ = false;
    int vibrations_ = 0;
    std::vector<std::string> openedUrls_;
    bool neverSleeps_ = false;
    bool hapticTried_ = false;
    _SDL_Haptic* haptic_ = nullptr;
};

}  // namespace pd

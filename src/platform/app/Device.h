#pragma once
#include <string>
#include <vector>

namespace pd {

class Engine;

// Facts and services of the device the game runs on.
class Device {
public:
    explicit Device(Engine& engine);
    bool NetworkReachable() const;
    void Vibrate();
    int Vibrations() const { return vibrations_; }
    bool OpenUrl(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    std::string PlatformName() const;
    void SetScreenNeverSleeps(bool on);

private:
    Engine& engine_;
    int vibrations_ = 0;
    std::vector<std::string> openedUrls_;
};

}  // namespace pd

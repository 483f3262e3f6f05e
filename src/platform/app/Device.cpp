/*
 * Answers device calls from memory: the offline setting decides reachability, buzzes are counted,
 * and links are appended to a list.
 */
#include "platform/app/Device.h"

#include "platform/core/Engine.h"

namespace pd {

Device::Device(Engine& engine) : engine_(engine) {}
bool Device::NetworkReachable() const {
    return !engine_.Config().offline;
}
void Device::Vibrate() {
    ++vibrations_;
}
bool Device::OpenUrl(const std::string& url) {
    openedUrls_.push_back(url);
    return true;
}
std::string Device::PlatformName() const {
    return "Linux";
}
void Device::SetScreenNeverSleeps(bool) {}

}  // namespace pd

#pragma once
#include <string>

#include "platform/ads/AdsSystem.h"
#include "platform/ads/SandboxAdClient.h"
#include "platform/device/Device.h"
#include "platform/games/GamesSystem.h"
#include "platform/games/SandboxGamesClient.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Ui.h"
#include "support/EngineFixture.h"

namespace pd::test {

// A headless engine with the sandbox networks answering at a fixed delay, so a test can say
// exactly when an answer lands.
class ServicesFixture : public EngineFixture {
protected:
    static constexpr double kDelay = 0.25;

    void SetUp() override {
        EngineFixture::SetUp();
        Sandboxes();
    }
    // Boot again on the same data folder, as the next launch of the game.
    void Relaunch() {
        Boot();
        Sandboxes();
    }
    void Sandboxes() {
        Ads().SetFixedDelay(kDelay);
        Games().SetFixedDelay(kDelay);
    }
    SandboxAdClient& Ads() { return *GetEngine().Ads().Sandbox(); }
    SandboxGamesClient& Games() { return *GetEngine().Games().Sandbox(); }

    void SetOptions(const std::string& ads, const std::string& signin, bool offline = false) {
        Device& device = GetEngine().GetDevice();
        device.SetOptions({ParseAdFill(ads).value(), ParseSignIn(signin).value()});
        device.SetOffline(offline);
    }
    bool Online() { return GetEngine().GetDevice().NetworkReachable(); }

    bool Shown(const std::string& name) {
        SceneObject* o = Find(name);
        return o && o->ActiveInHierarchy();
    }
    // A tap on the button of that name, as the UI delivers it.
    void Press(const std::string& name) {
        auto* b = Get(name).GetComponent<Button>();
        ASSERT_NE(b, nullptr) << name << " is no button";
        b->Press();
    }
    std::string TextOf(SceneObject* o) {
        auto* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->GetText() : "<no text>";
    }
    int Count(const std::vector<std::string>& calls, const std::string& call) {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

#define PD_NEEDS_NETWORK()                                                                 \
    do {                                                                                   \
        if (!Online()) GTEST_SKIP() << "this machine has no network interface that is up"; \
    } while (0)

}  // namespace pd::test

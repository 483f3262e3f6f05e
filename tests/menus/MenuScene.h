#pragma once
#include <algorithm>
#include <filesystem>
#include <string>

#include "common/SceneLookup.h"
#include "menus/MainMenu.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/render/Image.h"
#include "services/LeaderBoardController.h"
#include "services/MobAdsNetwork.h"
#include "services/ServicesFixture.h"

namespace pd::test {

// The real menu, reached as a player reaches it: the boot scene first, the sandbox networks
// answering at a fixed delay.
class MenuScene : public ServicesFixture {
protected:
    // Boots on what the data folder holds now; `prefs` are written first, as a previous run would.
    void StartMenu() {
        LoadScene("Boot");
        Frames(1);  // the boot hands over to the menu
        ASSERT_EQ(GetScene().Name(), "MainMenu");
        Frames(1);
    }
    void Relaunch() {
        ServicesFixture::Relaunch();
        GetEngine().GetDevice().SetOffline(offline_);
    }
    // The next launch on an emptied data folder, as after a fresh install.
    void FreshInstall() {
        engine_.reset();
        for (const auto& entry : std::filesystem::directory_iterator(dataDir_.Path())) {
            std::filesystem::remove_all(entry.path());
        }
        Relaunch();
    }
    void GoOffline(bool offline = true) {
        offline_ = offline;
        GetEngine().GetDevice().SetOffline(offline);
    }

    bool Sounded(const std::string& clip) {
        const auto& events = GetEngine().Audio().Events();
        return std::any_of(events.begin(), events.end(),
                           [&](const SoundEvent& e) { return e.clip == clip; });
    }
    int Initializations() { return Count(Ads().Calls(), "Initialize"); }
    bool MainObjectShown() {
        SceneObject* o = LeaderBoardController::Instance->leaderBoredMainObject.Get();
        return o && o->ActiveInHierarchy();
    }
    // Shown or not, as long as it is somewhere in the scene.
    SceneObject* Anywhere(const std::string& name) {
        for (SceneObject* root : GetScene().Roots()) {
            if (root->Name() == name) return root;
            if (SceneObject* o = SceneLookup::FindInTree(root, name)) return o;
        }
        return nullptr;
    }
    float Fill(const std::string& name) { return Get(name).GetComponent<Image>()->GetFill(); }
    void HoldBack(bool down) { GetEngine().GetInput().Back(down); }

    bool offline_ = false;
};

}  // namespace pd::test

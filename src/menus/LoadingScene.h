#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Engine;

// Between the menu and the match: the banner, a bar filled in two halves of 2 s, an
// interstitial half-way on every other visit, then the scene the play button asked for. In a
// browser that is still bringing the match's files, the bar starts once they are in.
class LoadingScene : public Component {
public:
    static std::string SceneName;

    ObjectRef loadingAd;      // shown on visits that ask for an interstitial, when online
    ObjectRef loading;        // shown otherwise
    ObjectRef fillbar_velko;  // the bar, an image filled by amount

    void NextScene();

    void Start() override;
    static void Describe(ComponentSchema<LoadingScene>& s);
    static void RegisterCounters(Engine& engine);

private:
    void WaitForFiles();
    void FillBar();
    void FirstHalfDone();

    bool toldWaiting_ = false;
};

}  // namespace pd

#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// The ad debug panel: drives the ad service from buttons and counts rewarded outcomes.
class AdsCallingScript : public Component {
public:
    int success = 0;
    int fails = 0;
    ObjectRef successCount;  // objects with a Text
    ObjectRef failCOunt;

    void InitializeAds();
    void ShowIntersitial();
    void ShowBanner();
    void HideBanner();
    void ShowRewardedAd();
    void RewardSuccessfull();
    void RewardFailed();

    static void Describe(ComponentSchema<AdsCallingScript>& s);
};

}  // namespace pd

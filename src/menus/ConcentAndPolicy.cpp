/*
 * Decides at start whether to show the consent panel or start the ads at once. Both answers go
 * through Answer, which stores them, closes the panel and starts the ads. The privacy panel opens
 * and closes on its own and changes no stored value.
 */
#include "menus/ConcentAndPolicy.h"

#include "common/PrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "services/MobAdsNetwork.h"

namespace pd {

namespace {
void Show(const ObjectRef& ref, bool on) {
    if (SceneObject* o = ref.Get()) o->SetActive(on);
}
}  // namespace

void ConcentAndPolicy::Start() {
    // Asks whether an answer exists, not what it is: a 0 stored by Decline also skips the panel.
    if (GetEngine().Prefs().Has(PrefKeys::ConsentSet)) {
        InitializeAds();
        Show(consentPanel, false);
    } else {
        Show(consentPanel, true);
    }
}

void ConcentAndPolicy::InitializeAds() {
    if (MobAdsNetwork::instance) {
        MobAdsNetwork::instance->InitializeAds();
    } else {
        GetLog().Error("ConcentAndPolicy: no MobAdsNetwork in the game; no ads");
    }
}

void ConcentAndPolicy::Answer(int consent) {
    // Stored before InitializeAds, so the ads start with the answer already in the prefs.
    GetEngine().Prefs().SetInt(PrefKeys::ConsentSet, consent);
    Show(consentPanel, false);
    InitializeAds();
}

void ConcentAndPolicy::Accept() {
    Answer(1);
}

void ConcentAndPolicy::Decline() {
    Answer(0);
}

void ConcentAndPolicy::ShowPrivacy() {
    Show(privacyPanel, true);
}

void ConcentAndPolicy::PrivacyOkay() {
    Show(privacyPanel, false);
}

void ConcentAndPolicy::Describe(ComponentSchema<ConcentAndPolicy>& s) {
    using C = ConcentAndPolicy;
    s.Field("consentPanel", &C::consentPanel)
        .Field("privacyPanel", &C::privacyPanel)
        .Method("Accept", &C::Accept)
        .Method("Decline", &C::Decline)
        .Method("ShowPrivacy", &C::ShowPrivacy)
        .Method("PrivacyOkay", &C::PrivacyOkay);
}

}  // namespace pd

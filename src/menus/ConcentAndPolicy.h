#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// Asks once whether ads may be personalised, keeps the answer in "ConsentSet" and starts
// the ads, which pass the answer on.
class ConcentAndPolicy : public Component {
public:
    ObjectRef consentPanel;
    ObjectRef privacyPanel;

    void Accept();
    void Decline();
    void ShowPrivacy();
    void PrivacyOkay();

    void Start() override;
    static void Describe(ComponentSchema<ConcentAndPolicy>& s);

private:
    void Answer(int consent);
    void InitializeAds();
};

}  // namespace pd

#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

// On each video button of the shop: once its offer is used (the key named like the button is
// 1), the offer is taken away when the menu loads again.
class ShowAdmobRewarded : public Component {
public:
    ObjectRef videoIcon;     // the whole pressable offer
    ObjectRef VideoAdPopUp;  // the shop's question popup

    void Start() override;
    void ShowVideoAdPopUp();
    static void Describe(ComponentSchema<ShowAdmobRewarded>& s);
};

}  // namespace pd

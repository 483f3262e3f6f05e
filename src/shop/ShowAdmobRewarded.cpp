/*
 * Takes a used video offer out of the shop when its button starts, and opens the question popup
 * for one that is still open.
 */
#include "shop/ShowAdmobRewarded.h"

#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

void ShowAdmobRewarded::Start() {
    // Store sets this key to 1 when the item is bought or its video is rewarded.
    if (GetEngine().Prefs().GetInt(Object().Name()) != 1) return;
    GetScene().Destroy(videoIcon.Get());
    videoIcon = ObjectRef();
    if (SceneObject* popup = VideoAdPopUp.Get()) popup->SetActive(false);
}

void ShowAdmobRewarded::ShowVideoAdPopUp() {
    if (SceneObject* popup = VideoAdPopUp.Get()) popup->SetActive(true);
}

void ShowAdmobRewarded::Describe(ComponentSchema<ShowAdmobRewarded>& s) {
    s.Field("videoIcon", &ShowAdmobRewarded::videoIcon)
        .Field("VideoAdPopUp", &ShowAdmobRewarded::VideoAdPopUp)
        .Method("ShowVideoAdPopUp", &ShowAdmobRewarded::ShowVideoAdPopUp);
}

}  // namespace pd

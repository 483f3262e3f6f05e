#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/StoreSelection.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Engine;
class RewardedAd;

// The shop inside the main menu: three tabs of skins bought with stars or unlocked by a
// rewarded video. Every skin is a button whose object name is also its "owned" key; its first
// child shows the skin, its second child (while unowned) is the price tag with the price text
// on the tag's first child.
class Store : public Component, public StoreSelection {
public:
    std::vector<ObjectRef> ShopPanels;   // item panels by tab: 0 balls, 1 cannons, 2 paddles
    std::vector<ObjectRef> ShopButtons;  // the tab buttons
    ObjectRef ButtonPressName;           // the ball, cannon and paddle item last pressed
    ObjectRef CannonPressName;
    ObjectRef PaddlePressName;
    ObjectRef TextEnough;      // the not-enough-stars sign, copied for each refused purchase
    ObjectRef VideoAdPopUp;    // asks whether to watch a video for the skin
    ObjectRef NoVideoAdPopUp;  // says that no video is available
    // One mark per kind (balls, cannons, paddles), moved onto the selected skin. Not a child of
    // any item, so it never counts as a price tag.
    std::vector<ObjectRef> SelectedMarks;
    Vec2 SelectedMarkOffset;  // from the item's pivot, in reference pixels
    // One mark per tab button, shown on the current (non-interactable) tab so it reads as
    // chosen rather than disabled.
    std::vector<ObjectRef> TabMarks;
    // How a price tag reads: affordable, or beyond the star total (text and tag picture). Owned
    // items take OwnedCardColor on their own picture. None of it adds a child to an item.
    Color PriceColor;
    Color TooDearPriceColor;
    Color TooDearTagColor;
    Color OwnedCardColor;
    // A short burst where a skin was bought or unlocked, with its sound on the effects channel.
    ObjectRef PurchaseEffect;
    ObjectRef UnlockEffect;
    ClipPath PurchaseSound;
    ClipPath UnlockSound;
    // The video question's picture of the skin it unlocks, drawn at the skin's size times this.
    ObjectRef VideoSkinImage;
    float VideoSkinScale = 1.f;

    // BallNum and CannonNum (from StoreSelection): the last selected ball and cannon of the
    // process; only log lines read them.

    void Start() override;
    void Update() override;

    void ShopSelection(int Number);
    void BallPurchase(int BallNumber);
    void CannonPurchase(int CannonNumber);
    void PaddlePurchase(int PaddleNumber);

    void VideoBtnClick();
    void YesWatchVideo();
    void NoWatchVideo();
    void NoVideoDisActive();
    void GiveRewardAfterWatchingVideoAd();
    void WatchVideoFailed();

    // Takes the tag off every owned item of a tab (0 balls, 1 cannons, 2 paddles) and shows its
    // skin in opaque white. Items are looked up inside that tab's panel, shown or hidden; one
    // that is missing is skipped with a warning. False for a tab number outside 0..2.
    bool RefreshItems(int tab);
    // Marks every item for what the star total makes of it: owned, affordable or too dear.
    void ShowAffordability();
    // The item of that name in the shop, shown or hidden; null if the scene lacks it.
    SceneObject* FindItem(std::string_view name) const;

    // The price a tag's text stands for: ASCII digits only once spaces around them are trimmed,
    // 1 to 9 of them. Anything else is no price.
    static std::optional<int> ParsePrice(std::string_view text);
    // The item a video button unlocks, or empty for a name outside the table.
    static std::string_view VideoItem(std::string_view videoButton);
    // The video button of an item that also has a video offer, or empty.
    static std::string_view ItemVideo(std::string_view item);

    static void Describe(ComponentSchema<Store>& s);
    static void RegisterCounters(Engine& engine);

    struct Kind;  // one page of the catalogue, described in the source

private:
    void Purchase(const Kind& kind, ObjectRef Store::*pressField, int number);
    bool BuyWithStars(const Kind& kind, SceneObject& item);
    void ShowNotEnough(SceneObject& item);
    void GrantReward(const std::string& videoButton);
    void CloseQuestion();
    void MarkSelection(int tab);
    void MarkTabs();
    void Celebrate(SceneObject& item, const ObjectRef& effect, const ClipPath& sound);
    void ShowVideoSkin(const SceneObject& videoButton);
    void Click();
    SceneObject* FindInShop(std::string_view name) const;
    static SceneObject* FindInTree(SceneObject* root, std::string_view name);

    ObjectRef PressBtnName;  // the video button whose offer is being handled
    // The video button of the rewarded request on its way, captured when yes was pressed, so
    // the reward goes to the offer the player asked for whatever the popup does meanwhile.
    std::string requestedVideo_;
    bool waitingForAd_ = false;
    int shownStars_ = -1;  // the star total the price marks were last drawn for
    std::weak_ptr<RewardedAd> requestedAd_;
};

}  // namespace pd

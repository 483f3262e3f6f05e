/*
 * Runs the shop's three item pages, sells skins for stars or a watched video, and marks what is
 * owned, selected and affordable. An item's object name doubles as the preference key that holds 1
 * once it is owned; its child 0 is the skin and child 1 the price tag, so two children mean the
 * tag still shows. Press handlers work on the engine's selected object. A star purchase goes
 * through Purchase and BuyWithStars; a video offer goes from VideoBtnClick to YesWatchVideo, then
 * ends in GrantReward or WatchVideoFailed. Both paths save the ownership key, remove the tag and
 * repaint through ShowAffordability.
 */
#include "shop/Store.h"

#include <array>
#include <string>

#include "audio/SoundManager.h"
#include "common/PrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/render/RectTransform.h"
#include "platform/render/Text.h"
#include "services/MobAdsNetwork.h"

namespace pd {

// What sets one page apart from another, so that buying, refreshing and marking share one piece of
// code. `tab` is also the page's index in kKinds, ShopPanels and SelectedMarks, so all of these
// must keep the same order.
struct Store::Kind {
    const char* prefix;  // the item names: prefix + 1 .. prefix + count
    int count;
    int tab;
    // The preference holding the chosen item's number, counted from 1 as in the item names.
    const char* selectionKey;
    int* counter;         // the class-wide number a selection also sets, if any
    bool nameFirstInLog;  // the paddles log the item where the others log the price
};

namespace {

// Searched both ways: VideoItem goes from button to item, ItemVideo from item to button. Both
// return views into these string literals, so the results stay valid for the whole run. Each name
// is also a preference key, so changing one here loses what players have saved under it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kVideoOffers{{
    {"BallVideoBtn10", "BallBg10"},
    {"BallVideoBtn11", "BallBg11"},
    {"BallVideoBtn12", "BallBg12"},
    {"CannorVideoBtn4", "CannonBg4"},
    {"CannorVideoBtn5", "CannonBg5"},
    {"BarVideoBtn4", "BarBg4"},
    {"BarVideoBtn5", "BarBg5"},
}};

// A price tag is never long; what a log line quotes of a broken one is kept short too.
std::string Quote(std::string_view text) {
    // The cut is made before escaping, so the limit counts characters of the original text and the
    // quoted form can come out longer.
    constexpr size_t kMax = 40;
    std::string shown = EscapeForLog(text.substr(0, kMax));
    if (text.size() > kMax) shown += "...";
    return "\"" + shown + "\"";
}

// The colour of the picture an item shows its skin with.
void ShowOpaque(SceneObject* picture) {
    // Stops at the first component that takes a colour. A null picture is accepted, so callers can
    // pass a child without checking it first.
    if (!picture) return;
    for (const auto& c : picture->Components()) {
        if (auto* target = dynamic_cast<ColorTarget*>(c.get())) {
            target->SetColor(Color::White());
            return;
        }
    }
}

// Compares with the plain decimal form of each number: for the balls "BallBg12" passes, while
// "BallBg", "BallBg01" and "BallBg13" do not. The prefix test comes first because it proves the
// name long enough for the second substr, which would throw on a shorter one.
bool IsItemOf(std::string_view prefix, int count, std::string_view name) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    const std::string_view digits = name.substr(prefix.size());
    for (int i = 1; i <= count; ++i) {
        if (digits == std::to_string(i)) return true;
    }
    return false;
}

}  // namespace

const Store::Kind kBalls{"BallBg", 12, 0, PrefKeys::BallColor, &Store::BallNum, false};
const Store::Kind kCannons{"CannonBg", 5, 1, PrefKeys::CannonColor, &Store::CannonNum, false};
const Store::Kind kPaddles{"BarBg", 5, 2, PrefKeys::PaddleColor, nullptr, true};
// Indexed by tab number, so each entry's position must equal its own `tab` value.
const Store::Kind* const kKinds[3] = {&kBalls, &kCannons, &kPaddles};

void Store::Start() {
    GetLog().Info("Ball" + std::to_string(BallNum));
    PrefStore& prefs = GetEngine().Prefs();
    // Items are numbered from 1, so a stored 0 means that nothing has been chosen yet. This has to
    // precede MarkSelection below, which would otherwise look for an item such as "BallBg0".
    for (const char* key : {PrefKeys::BallColor, PrefKeys::CannonColor, PrefKeys::PaddleColor}) {
        if (prefs.GetInt(key) == 0) prefs.SetInt(key, 1);
    }
    // Written by name: the first skins are owned even if the scene lost their objects.
    for (const char* key : {"BallBg1", "CannonBg1", "BarBg1"}) prefs.SetInt(key, 1);
    // Panel 0 keeps the state the scene gave it; only the other two are hidden.
    for (size_t i = 1; i < ShopPanels.size() && i < 3; ++i) {
        if (SceneObject* panel = ShopPanels[i].Get()) panel->SetActive(false);
    }
    // The ball tab is the one on screen, so its button is the marked one.
    for (size_t i = 0; i < ShopButtons.size(); ++i) {
        if (auto* b = ShopButtons[i].Get<Button>()) b->SetInteractable(i != 0);
    }
    MarkTabs();
    for (int tab = 0; tab < 3; ++tab) MarkSelection(tab);
    ShowAffordability();
}

void Store::Update() {
    // Polled: the total may change from anywhere (a purchase, a debug tool), the marks follow.
    if (GetEngine().Prefs().GetInt(PrefKeys::Stars) != shownStars_) ShowAffordability();
    if (!waitingForAd_) return;
    // The service replaces its video once the last one closed; if neither action came by then,
    // the player closed it early and the question is theirs to answer again.
    const std::shared_ptr<RewardedAd> current = MobAdsNetwork::rewardedAd;
    // A weak reference tells when the requested video is gone without keeping it alive. If it was
    // A, the wait lasts while the service still holds A and ends once A is freed or replaced by B.
    // The expired test also covers a request made with no video at all: both sides would then be
    // null and compare equal, and the wait would not end here.
    if (requestedAd_.expired() || requestedAd_.lock() != current) {
        waitingForAd_ = false;
        GetLog().Info("Store: the video closed without a reward");
    }
}

void Store::Click() {
    SoundManager::Effect(*this, &SoundManager::buttonClick);
}

// Switches pages by clearing every panel and button first and then setting one of each, so no
// knowledge of the previous tab is needed. MarkTabs reads the button states and must therefore
// come after them.
void Store::ShopSelection(int Number) {
    Click();
    // Number indexes ShopPanels here and kKinds further down, so a bad value has to stop before
    // either is touched.
    if (Number < 0 || Number > 2) {
        GetLog().Error("Store: there is no tab " + std::to_string(Number));
        return;
    }
    for (const ObjectRef& panel : ShopPanels) {
        if (SceneObject* p = panel.Get()) p->SetActive(false);
    }
    if (static_cast<size_t>(Number) < ShopPanels.size()) {
        if (SceneObject* p = ShopPanels[Number].Get()) p->SetActive(true);
    }
    for (const ObjectRef& button : ShopButtons) {
        if (auto* b = button.Get<Button>()) b->SetInteractable(true);
    }
    // The button to disable is the one the engine has selected, not one looked up by Number. With
    // nothing selected, all the tab buttons stay pressable and MarkTabs hides every mark.
    if (SceneObject* pressed = GetEngine().SelectedObject()) {
        if (auto* b = pressed->GetComponent<Button>()) b->SetInteractable(false);
    }
    MarkTabs();
    RefreshItems(Number);
    MarkSelection(Number);
    ShowAffordability();
}

// The open tab is recorded only as the button that cannot be pressed, and mark i follows button i.
// A mark without a matching button is hidden.
void Store::MarkTabs() {
    for (size_t i = 0; i < TabMarks.size(); ++i) {
        SceneObject* mark = TabMarks[i].Get();
        if (!mark) continue;
        const auto* b = i < ShopButtons.size() ? ShopButtons[i].Get<Button>() : nullptr;
        mark->SetActive(b && !b->IsInteractable());
    }
}

// Repaints all three pages, hidden ones included, so switching tabs does not reveal stale colours.
void Store::ShowAffordability() {
    PrefStore& prefs = GetEngine().Prefs();
    const int stars = prefs.GetInt(PrefKeys::Stars);
    // Remembered so that Update repaints only when the total differs from what is painted, not on
    // every frame.
    shownStars_ = stars;
    // An object may carry an image, a text, both or neither; whatever is there gets the colour,
    // and null is ignored.
    auto colorOf = [](SceneObject* o, Color c) {
        if (auto* image = o ? o->GetComponent<Image>() : nullptr) image->SetColor(c);
        if (auto* text = o ? o->GetComponent<Text>() : nullptr) text->SetColor(c);
    };
    for (const Kind* kind : kKinds) {
        for (int i = 1; i <= kind->count; ++i) {
            const std::string name = kind->prefix + std::to_string(i);
            SceneObject* item = FindItem(name);
            if (!item) continue;
            if (prefs.GetInt(name) == 1) {
                colorOf(item, OwnedCardColor);
                continue;
            }
            // Exactly two children: the tag is showing, whatever else the scene hangs nearby.
            if (item->ChildCount() != 2 || item->Child(1)->IsDestroyed()) continue;
            SceneObject* tag = item->Child(1);
            SceneObject* label = tag->Child(0);
            const Text* text = label ? label->GetComponent<Text>() : nullptr;
            const std::optional<int> price = text ? ParsePrice(text->GetText()) : std::nullopt;
            // A tag that cannot be read keeps its colours. The error is logged when someone tries
            // to buy the item, which avoids repeating it on each repaint.
            if (!price) continue;
            // The same comparison as in BuyWithStars, so colour and outcome agree: with 50 stars a
            // price of 50 is affordable and 51 is too dear.
            const bool tooDear = stars < *price;
            colorOf(label, tooDear ? TooDearPriceColor : PriceColor);
            colorOf(tag, tooDear ? TooDearTagColor : Color::White());
        }
    }
}

// Sound and effect are independent, and either may be left unset. An effect placed under a sold
// item would bring its child count from one back to two, which the rest of the class reads as a
// price tag still showing.
void Store::Celebrate(SceneObject& item, const ObjectRef& effect, const ClipPath& sound) {
    if (SoundManager* manager = SoundManager::instance; manager && !sound.Empty()) {
        manager->PlayEffect(sound);
    }
    if (!effect) return;
    // At the top level, never under the item: an item's children are its skin and its tag.
    const auto* rect = item.GetComponent<RectTransform>();
    GetScene().Instantiate(effect, rect ? rect->WorldPosition() : item.Position(), nullptr);
}

// Searches from the narrowest place to the widest: the panels, then everything under the first
// panel's parent, then the whole scene. An object of the shop thus wins over one of the same name
// elsewhere.
SceneObject* Store::FindInShop(std::string_view name) const {
    for (const ObjectRef& ref : ShopPanels) {
        if (SceneObject* found = FindInTree(ref.Get(), name)) return found;
    }
    // Video buttons and marks may sit beside the item panels rather than in them.
    SceneObject* first = ShopPanels.empty() ? nullptr : ShopPanels.front().Get();
    if (first && first->Parent()) {
        if (SceneObject* found = FindInTree(first->Parent(), name)) return found;
    }
    return GetScene().Find(name);
}

// Depth first, and the root itself is not compared. A destroyed object is skipped together with
// all below it, so a removed button or tag is not handed out again. Whether an object is active
// plays no part, which lets items on hidden pages be found.
SceneObject* Store::FindInTree(SceneObject* root, std::string_view name) {
    if (!root) return nullptr;
    for (SceneObject* child : root->Children()) {
        if (child->IsDestroyed()) continue;
        if (child->Name() == name) return child;
        if (SceneObject* deeper = FindInTree(child, name)) return deeper;
    }
    return nullptr;
}

SceneObject* Store::FindItem(std::string_view name) const {
    return FindInShop(name);
}

// Brings a page in line with the saved keys by removing the price tags of owned items. Once a tag
// is gone the count is no longer two, so a later pass leaves that item alone. Only a bad tab
// number returns false; a missing item is logged and passed over.
bool Store::RefreshItems(int tab) {
    if (tab < 0 || tab > 2) return false;
    const Kind& kind = *kKinds[tab];
    PrefStore& prefs = GetEngine().Prefs();
    for (int i = 1; i <= kind.count; ++i) {
        const std::string name = kind.prefix + std::to_string(i);
        SceneObject* item = FindItem(name);
        if (!item) {
            GetLog().Warning("Store: the shop has no item " + name + "; it is skipped");
            continue;
        }
        if (prefs.GetInt(name) == 1 && item->ChildCount() == 2) {
            GetScene().Destroy(item->Child(1));
            ShowOpaque(item->Child(0));
        }
    }
    return true;
}

void Store::BallPurchase(int BallNumber) {
    Purchase(kBalls, &Store::ButtonPressName, BallNumber);
}
void Store::CannonPurchase(int CannonNumber) {
    Purchase(kCannons, &Store::CannonPressName, CannonNumber);
}
void Store::PaddlePurchase(int PaddleNumber) {
    Purchase(kPaddles, &Store::PaddlePressName, PaddleNumber);
}

// One press can both buy and select: a successful purchase falls through to the selection below,
// and a press on an owned item only selects. Ownership goes by the item's name but the selection
// stores `number`, so the two must agree: the button of BallBg7 has to pass 7, or MarkSelection
// will mark another item.
void Store::Purchase(const Kind& kind, ObjectRef Store::*pressField, int number) {
    Click();
    SceneObject* item = GetEngine().SelectedObject();
    if (!item) {
        GetLog().Warning("Store: an item was pressed but nothing is selected");
        return;
    }
    // The name is about to serve as a preference key, so an object that is not an item of this
    // page must not get past here. At least the skin has to be there as well.
    if (!IsItemOf(kind.prefix, kind.count, item->Name()) || item->ChildCount() == 0) {
        GetLog().Warning("Store: " + item->Name() + " is not an item of the " + kind.prefix +
                         " page; nothing is bought or selected");
        return;
    }
    this->*pressField = ObjectRef::To(item);
    PrefStore& prefs = GetEngine().Prefs();
    const std::string& name = item->Name();
    if (item->ChildCount() == 2 && !item->Child(1)->IsDestroyed()) {
        if (prefs.GetInt(name) == 1) {
            // Owned already (a video, or a tab not refreshed yet): a skin is paid for once.
            GetScene().Destroy(item->Child(1));
            ShowOpaque(item->Child(0));
        } else if (!BuyWithStars(kind, *item)) {
            return;
        }
    }
    // Read again because BuyWithStars may just have set it. The test also stops an item that has
    // lost its tag but was never bought: it has one child and key 0, and is not selected.
    if (prefs.GetInt(name) == 1) {
        if (kind.counter) *kind.counter = number;
        prefs.SetInt(kind.selectionKey, number);
        MarkSelection(kind.tab);
    }
    ShowAffordability();
}

// Accepts digits with spaces around them and nothing else, so "-5", "1,000" and "1 0" are no
// prices, while "0" is a valid one. For " 250 " first is 1 and last is 3, which leaves three
// digits, and value goes 2, 25, 250.
std::optional<int> Store::ParsePrice(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(' ');
    const std::string_view digits = text.substr(first, last - first + 1);
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the loop below cannot
    // overflow.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The caller must have made sure that child 1 exists, as it is used unchecked. Price and balance
// are both tested before anything changes, so a false result leaves keys, stars and tag as they
// were.
bool Store::BuyWithStars(const Kind& kind, SceneObject& item) {
    const std::string& name = item.Name();
    SceneObject* tag = item.Child(1);
    const Text* text = tag->Child(0) ? tag->Child(0)->GetComponent<Text>() : nullptr;
    const std::optional<int> price = text ? ParsePrice(text->GetText()) : std::nullopt;
    if (!price) {
        GetLog().Error("Store: the price tag of " + name + " reads " +
                       (text ? Quote(text->GetText()) : std::string("nothing")) +
                       ", which is no price; nothing is bought");
        return false;
    }
    const std::string priceText = std::to_string(*price);
    GetLog().Info(kind.nameFirstInLog ? name : priceText);
    GetLog().Info(name + " / " + priceText);

    PrefStore& prefs = GetEngine().Prefs();
    const int stars = prefs.GetInt(PrefKeys::Stars);
    if (stars < *price) {
        ShowNotEnough(item);
        return false;
    }
    // Every key of the purchase is set in this one call, so they reach the disk in one save.
    prefs.SetInt(name, 1);
    GetScene().Destroy(tag);
    ShowOpaque(item.Child(0));
    prefs.SetInt(PrefKeys::Stars, stars - *price);
    // The total on screen is written directly from the same difference that was saved: 120 stars
    // less a price of 50 shows 70. If the box or its label is missing, only this display is
    // skipped; the purchase stands.
    if (SceneObject* box = GetScene().Find("MainStarBox")) {
        if (auto* t = box->Child(0) ? box->Child(0)->GetComponent<Text>() : nullptr) {
            t->SetText(std::to_string(stars - *price));
        }
    }
    Celebrate(item, PurchaseEffect, PurchaseSound);
    // An item bought with stars no longer needs its video offer: buying BallBg10 also retires
    // BallVideoBtn10. The button's key is set even when the button is not found, so the offer
    // counts as used when the menu loads again.
    const std::string_view video = ItemVideo(name);
    if (!video.empty()) {
        const std::string videoName(video);
        if (SceneObject* button = FindInShop(videoName)) {
            GetScene().Destroy(button);
        } else {
            GetLog().Warning("Store: the video button " + videoName + " is missing");
        }
        prefs.SetInt(videoName, 1);
    }
    return true;
}

// A UI item's place is read from its rectangle, any other item's from its plain position. No
// handle to the sign is kept, so each refused press puts up one of its own.
void Store::ShowNotEnough(SceneObject& item) {
    if (!TextEnough) {
        GetLog().Warning("Store: no not-enough-stars sign to show");
        return;
    }
    const auto* rect = item.GetComponent<RectTransform>();
    const Vec3 at = rect ? rect->WorldPosition() : item.Position();
    GetScene().Instantiate(TextEnough, at, nullptr);
}

// Moves the page's single mark onto the selected item; a stored 3 on tab 0 leads to "BallBg3". A
// page without a mark is simply left unmarked.
void Store::MarkSelection(int tab) {
    if (tab < 0 || tab > 2 || static_cast<size_t>(tab) >= SelectedMarks.size()) return;
    SceneObject* mark = SelectedMarks[tab].Get();
    if (!mark) return;
    const Kind& kind = *kKinds[tab];
    const int selected = GetEngine().Prefs().GetInt(kind.selectionKey);
    SceneObject* item = FindItem(kind.prefix + std::to_string(selected));
    auto* markRect = mark->GetComponent<RectTransform>();
    auto* itemRect = item ? item->GetComponent<RectTransform>() : nullptr;
    // The copied values are relative to the parent, so they put the mark in the right place only
    // when both objects share one. Otherwise, or when the item is missing, the mark is hidden
    // rather than shown in a wrong spot.
    if (!markRect || !itemRect || item->Parent() != mark->Parent()) {
        mark->SetActive(false);
        return;
    }
    // Position is measured from the anchors and the pivot, so all of them are copied together;
    // with position alone, an item anchored differently would get its mark somewhere else.
    markRect->anchorMin = itemRect->anchorMin;
    markRect->anchorMax = itemRect->anchorMax;
    markRect->pivot = itemRect->pivot;
    markRect->position = itemRect->position + SelectedMarkOffset;
    mark->SetActive(true);
}

std::string_view Store::VideoItem(std::string_view videoButton) {
    for (const auto& [video, item] : kVideoOffers) {
        if (video == videoButton) return item;
    }
    return {};
}

// The reverse lookup: "BallBg10" gives "BallVideoBtn10", and an item that only stars can buy, such
// as "BallBg9", gives an empty view.
std::string_view Store::ItemVideo(std::string_view item) {
    for (const auto& [video, owner] : kVideoOffers) {
        if (owner == item) return video;
    }
    return {};
}

// Only opens the question. The button is remembered because the next press, on yes or no, makes
// another object the selected one.
void Store::VideoBtnClick() {
    Click();
    SceneObject* button = GetEngine().SelectedObject();
    if (!button) {
        GetLog().Warning("Store: a video button was pressed but nothing is selected");
        return;
    }
    PressBtnName = ObjectRef::To(button);
    ShowVideoSkin(*button);
    if (SceneObject* popup = VideoAdPopUp.Get()) popup->SetActive(true);
}

void Store::ShowVideoSkin(const SceneObject& videoButton) {
    SceneObject* picture = VideoSkinImage.Get();
    if (!picture) return;
    const std::string_view itemName = VideoItem(videoButton.Name());
    SceneObject* item = itemName.empty() ? nullptr : FindItem(itemName);
    SceneObject* skin = item ? item->Child(0) : nullptr;
    const auto* from = skin ? skin->GetComponent<Image>() : nullptr;
    auto* to = picture->GetComponent<Image>();
    // Without this the picture would still show the skin of the offer opened before.
    if (!from || !to) {
        picture->SetActive(false);
        return;
    }
    to->sprite = from->sprite;
    to->SetColor(Color::White());  // the skin as it will look once unlocked
    const auto* fromRect = skin->GetComponent<RectTransform>();
    if (auto* toRect = picture->GetComponent<RectTransform>(); fromRect && toRect) {
        // Scaled from the item's own picture and not from the popup's current size, so opening the
        // popup repeatedly does not keep enlarging it.
        toRect->size = fromRect->size * VideoSkinScale;
    }
    picture->SetActive(true);
}

void Store::YesWatchVideo() {
    Click();
    // The ad service holds a single pair of success and fail actions, so a second request must not
    // start while one is open.
    if (waitingForAd_) {
        GetLog().Info("Store: a video is already on its way");
        return;
    }
    // CloseQuestion empties this reference, so a yes that arrives after the question was closed
    // stops here.
    SceneObject* button = PressBtnName.Get();
    if (!button) {
        GetLog().Warning("Store: yes was pressed with no video offer open");
        return;
    }
    MobAdsNetwork* ads = MobAdsNetwork::instance;
    if (!ads) {
        GetLog().Warning("Store: no ad service in the game");
        WatchVideoFailed();
        return;
    }
    // The waiting state is set before the service is called. If the call runs the fail action at
    // once, WatchVideoFailed clears it; set afterwards, it would stay on with no answer to come.
    requestedVideo_ = button->Name();
    waitingForAd_ = true;
    requestedAd_ = MobAdsNetwork::rewardedAd;
    // The reward is held by the persistent ad service, not by this shop: a video watched to
    // the end is granted even when the menu was left meanwhile.
    Engine* engine = &GetEngine();
    Scene* scene = &GetScene();
    const ObjectId self = Object().Id();
    const std::string video = requestedVideo_;
    // Bound to the ad service and holding the shop's object id instead of `this`, because the shop
    // may be gone when the reward comes. The video's name is copied for the same reason. The shop
    // that asked is tried first, then the first other one found in the scene.
    WeakAction success(*ads, [engine, scene, self, video] {
        SceneObject* owner = scene->Get(self);
        Store* store = owner ? owner->GetComponent<Store>() : nullptr;
        // The menu may have been left and loaded again meanwhile: its new shop shows the unlock.
        if (!store)
            scene->ForEach<Store>([&store](Store& other) { store = store ? store : &other; });
        if (store) {
            store->GrantReward(video);
            return;
        }
        // With no shop to update, just the two keys are written: the offer is used and its item is
        // owned. The next shop reads them and shows the item as unlocked.
        PrefStore& prefs = engine->Prefs();
        prefs.SetInt(video, 1);
        const std::string_view item = VideoItem(video);
        if (!item.empty()) prefs.SetInt(std::string(item), 1);
        engine->GetLog().Info("Store: the reward for " + video +
                              " came after the shop was left; it is saved");
    });
    // Unlike success, failure is bound to this shop: it only closes and opens popups, so it may be
    // dropped once the shop is gone.
    ads->ShowRewardedAd(std::move(success), WeakAction(*this, &Store::WatchVideoFailed));
}

void Store::NoWatchVideo() {
    Click();
    CloseQuestion();
}

// Forgetting the button matters as much as hiding the popup, since YesWatchVideo takes a
// remembered button as an open offer.
void Store::CloseQuestion() {
    PressBtnName = ObjectRef();
    if (SceneObject* popup = VideoAdPopUp.Get()) popup->SetActive(false);
}

void Store::NoVideoDisActive() {
    if (SceneObject* popup = NoVideoAdPopUp.Get()) popup->SetActive(false);
}

void Store::GiveRewardAfterWatchingVideoAd() {
    GrantReward(requestedVideo_);
}

void Store::GrantReward(const std::string& videoButton) {
    waitingForAd_ = false;
    requestedVideo_.clear();
    if (videoButton.empty()) {
        GetLog().Warning("Store: a reward came for no video offer; it is ignored");
        return;
    }
    if (SceneObject* popup = VideoAdPopUp.Get()) popup->SetActive(false);
    if (SceneObject* button = FindInShop(videoButton)) button->SetActive(false);
    PrefStore& prefs = GetEngine().Prefs();
    prefs.SetInt(videoButton, 1);
    const std::string_view itemName = VideoItem(videoButton);
    // A button that is not in the offer table has no skin to unlock; its own key is saved and
    // nothing more.
    if (itemName.empty()) {
        CloseQuestion();
        return;
    }
    const std::string name(itemName);
    // Grants ownership only. Neither the selection key nor the counter changes, so the skin
    // becomes the chosen one when the player presses its item and Purchase finds it owned.
    prefs.SetInt(name, 1);
    if (SceneObject* item = FindItem(name)) {
        if (item->ChildCount() == 2) GetScene().Destroy(item->Child(1));
        ShowOpaque(item->Child(0));
        Celebrate(*item, UnlockEffect, UnlockSound);
        ShowAffordability();
    } else {
        GetLog().Warning("Store: the shop has no item " + name + " to show unlocked");
    }
    CloseQuestion();
}

// Also the way out when the game has no ad service. The wait is cleared so that the player can ask
// again, and the no-video popup closes itself half a second later without a press.
void Store::WatchVideoFailed() {
    waitingForAd_ = false;
    requestedVideo_.clear();
    CloseQuestion();
    if (SceneObject* popup = NoVideoAdPopUp.Get()) popup->SetActive(true);
    Invoke(&Store::NoVideoDisActive, 0.5f);
}

// Each string is the name by which a field or press handler is known outside the class. Renaming a
// member in code must leave its string alone, or whatever refers to it by that name no longer
// matches.
void Store::Describe(ComponentSchema<Store>& s) {
    s.Field("ShopPanels", &Store::ShopPanels)
        .Field("ShopButtons", &Store::ShopButtons)
        .Field("TextEnough", &Store::TextEnough)
        .Field("VideoAdPopUp", &Store::VideoAdPopUp)
        .Field("NoVideoAdPopUp", &Store::NoVideoAdPopUp)
        .Field("SelectedMarks", &Store::SelectedMarks)
        .Field("SelectedMarkOffset", &Store::SelectedMarkOffset)
        .Field("TabMarks", &Store::TabMarks)
        .Field("PriceColor", &Store::PriceColor)
        .Field("TooDearPriceColor", &Store::TooDearPriceColor)
        .Field("TooDearTagColor", &Store::TooDearTagColor)
        .Field("OwnedCardColor", &Store::OwnedCardColor)
        .Field("PurchaseEffect", &Store::PurchaseEffect)
        .Field("UnlockEffect", &Store::UnlockEffect)
        .Field("PurchaseSound", &Store::PurchaseSound)
        .Field("UnlockSound", &Store::UnlockSound)
        .Field("VideoSkinImage", &Store::VideoSkinImage)
        .Field("VideoSkinScale", &Store::VideoSkinScale)
        .Method("ShopSelection", &Store::ShopSelection)
        .Method("BallPurchase", &Store::BallPurchase)
        .Method("CannonPurchase", &Store::CannonPurchase)
        .Method("PaddlePurchase", &Store::PaddlePurchase)
        .Method("VideoBtnClick", &Store::VideoBtnClick)
        .Method("YesWatchVideo", &Store::YesWatchVideo)
        .Method("NoWatchVideo", &Store::NoWatchVideo)
        .Method("NoVideoDisActive", &Store::NoVideoDisActive);
}

// Each entry pairs a name with a reader and a reset. The reset value is 1, the number of the first
// skin, which Start makes owned. Paddles have no entry because their selection lives only in the
// preferences.
void Store::RegisterCounters(Engine& engine) {
    auto& counters = engine.Counters();
    counters.push_back({"Store.BallNum", [] { return Json(BallNum); }, [] { BallNum = 1; }});
    counters.push_back({"Store.CannonNum", [] { return Json(CannonNum); }, [] { CannonNum = 1; }});
}

}  // namespace pd

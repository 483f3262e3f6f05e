/*
 * Gives the shop tests two shops to work on and the readers to check them with. OpenRealShop walks
 * to the shop of the real main menu, while OpenShop loads a small scene that the static helpers
 * put together as JSON. Taps go through the base fixture's UI press, and results are read back
 * from saved prefs, scene objects, audio events and ad calls. State that the shop should find at
 * its start must be written to the prefs before either shop is opened.
 */
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/render/Ui.h"
#include "services/MobAdsNetwork.h"
#include "services/ServicesFixture.h"
#include "shop/ShowAdmobRewarded.h"
#include "shop/Store.h"

namespace pd::test {

// The real main menu's shop; or, for faults the real data cannot show, a small shop of its own:
// a few items per tab, two video offers (one without its button), the popups and the star box,
// next to the real sound manager and ad service.
class ShopFixture : public ServicesFixture {
protected:
    using J = nlohmann::ordered_json;

    // Adds a 200 by 200 RectTransform, replacing one passed in, so a caller that wants a position
    // sets it on the result, as Item does. Null components turn into an object at the first []
    // access, and children given as {} are null, which counts as empty and leaves the key out.
    static J Ui(J components, J children = J::array(), std::string name = "") {
        components["RectTransform"] = J::object({{"size", {200, 200}}});
        J o{{"name", name}, {"components", components}};
        if (!children.empty()) o["children"] = children;
        return o;
    }
    static J Press(const std::string& method, std::optional<int> arg = std::nullopt) {
        // The target is the small shop's path, so these buttons work only in the scene that
        // SceneJson builds. Handlers without a parameter get no "arg" key.
        J call{{"target", "Menu/Shop"}, {"component", "Store"}, {"method", method}};
        if (arg) call["arg"] = *arg;
        return J{{"onClick", J::array({call})}};
    }
    // An item button; no price: the item has lost its tag. `text` false: a tag with no text.
    static J Item(const std::string& name, const std::string& handler, int number,
                  std::optional<std::string> price, bool text = true) {
        // The order of children matters: the skin is child 0 and the tag child 1, with the label
        // as the tag's child 0. SkinColor, Tagged and the price readers go by these places.
        J children = J::array({Ui({{"Image", {{"color", "#808080"}}}}, {}, "Skin")});
        if (price) {
            J label = text ? J::array({Ui({{"Text", {{"text", *price}}}}, {}, "Label")})
                           : J::array({Ui({{"Image", J::object()}}, {}, "Label")});
            children.push_back(Ui({{"Image", J::object()}}, label, "Price"));
        }
        // The number becomes the handler's argument, so a press on "BallBg11" calls BallPurchase
        // with 11.
        J o = Ui({{"Image", J::object()}, {"Button", Press(handler, number)}}, children, name);
        // Sets the position beside the size that Ui wrote; item 3 lands at x = 300.
        o["components"]["RectTransform"]["position"] = {100 * number, 0};
        return o;
    }
    static J VideoButton(const std::string& name) {
        // The press goes to the Store, while the ShowAdmobRewarded beside it points back at this
        // same button as its icon, hence the name inside the path.
        return Ui(
            {{"Image", J::object()},
             {"Button", Press("VideoBtnClick")},
             {"ShowAdmobRewarded",
              {{"videoIcon", "Menu/Shop/" + name}, {"VideoAdPopUp", "Menu/Shop/VideoAdPopUp"}}}},
            {}, name);
    }
    // The paths below are plain strings that must match the nesting and names built here; renaming
    // a panel, tab or pop-up means changing both. The gaps are wanted: there are no cannons 2 and
    // 5, and ball 10 has no video button.
    J SceneJson(const J& ballItems) {
        auto panel = [](const std::string& name, J items) { return Ui({}, items, name); };
        J cannons = J::array({Item("CannonBg1", "CannonPurchase", 1, "0"),
                              Item("CannonBg3", "CannonPurchase", 3, "30"),
                              Item("CannonBg4", "CannonPurchase", 4, "40")});
        J bars = J::array(
            {Item("BarBg1", "PaddlePurchase", 1, "0"), Item("BarBg2", "PaddlePurchase", 2, "25")});
        J mark = Ui({{"Image", J::object()}}, {}, "BallMark");
        // The mark is a sibling of the items, not a child, so it cannot disturb the child counts
        // that tell whether an item has its tag. The copy is needed because the parameter is
        // const.
        J ballsWithMark = ballItems;
        ballsWithMark.push_back(mark);
        J popup = Ui({{"Image", J::object()}},
                     J::array({Ui({{"Button", Press("YesWatchVideo")}}, {}, "Yes"),
                               Ui({{"Button", Press("NoWatchVideo")}}, {}, "No")}),
                     "VideoAdPopUp");
        // Both pop-ups start inactive, so a visible one must have been opened during the test.
        popup["active"] = false;
        J noVideo = Ui({{"Image", J::object()}}, {}, "NoVideoAdPopUp");
        noVideo["active"] = false;
        J store{
            {"ShopPanels", {"Menu/Shop/BallPanel", "Menu/Shop/CannonPanel", "Menu/Shop/BarPanel"}},
            {"ShopButtons", {"Menu/Shop/BallTab", "Menu/Shop/CannonTab", "Menu/Shop/BarTab"}},
            {"TextEnough", "#NotEnoughStars"},
            {"VideoAdPopUp", "Menu/Shop/VideoAdPopUp"},
            {"NoVideoAdPopUp", "Menu/Shop/NoVideoAdPopUp"},
            {"SelectedMarks", {"Menu/Shop/BallPanel/BallMark"}}};
        J shop = Ui({{"Store", store}},
                    J::array({Ui({}, J::array({Ui({{"Text", {{"text", "?"}}}}, {}, "Count")}),
                                 "MainStarBox"),
                              Ui({{"Button", Press("ShopSelection", 0)}}, {}, "BallTab"),
                              Ui({{"Button", Press("ShopSelection", 1)}}, {}, "CannonTab"),
                              Ui({{"Button", Press("ShopSelection", 2)}}, {}, "BarTab"),
                              panel("BallPanel", ballsWithMark), panel("CannonPanel", cannons),
                              panel("BarPanel", bars), VideoButton("BallVideoBtn11"),
                              VideoButton("CannorVideoBtn4"), popup, noVideo}),
                    "Shop");
        // Ui gives every object it builds a RectTransform; the shop's own object goes without.
        shop["components"].erase("RectTransform");
        J menu{{"name", "Menu"}, {"components", {{"Canvas", J::object()}}}, {"children", {shop}}};
        return J{{"scene", "MainMenu"},
                 {"objects",
                  {{{"name", "Main Camera"},
                    {"tag", "MainCamera"},
                    {"position", {0, 0, -10}},
                    {"components", {{"Camera", {{"orthographicSize", 5}}}}}},
                   {{"template", "SoundManager"}},
                   {{"template", "AdService"}},
                   menu}}};
    }
    static J DefaultBalls() {
        return J::array({Item("BallBg1", "BallPurchase", 1, "0"),
                         Item("BallBg2", "BallPurchase", 2, "20"),
                         Item("BallBg3", "BallPurchase", 3, std::nullopt),
                         Item("BallBg10", "BallPurchase", 10, "100"),
                         Item("BallBg11", "BallPurchase", 11, "110")});
    }
    void OpenShop(const J& balls = DefaultBalls()) {
        LoadSceneJson(SceneJson(balls).dump());
        Frames(1);
    }

    // The shop of the real main menu, reached as a player reaches it: boot, menu, shop button.
    void OpenRealShop() {
        Prefs().SetInt("Agreed", 1);  // the privacy question is behind us
        Prefs().SetInt("ConsentSet", 1);
        // A second call within one test takes the first branch: the menu scene is loaded anew, so
        // a fresh shop meets whatever the prefs hold by then.
        if (GetScene().Name() == "MainMenu") {
            LoadScene("MainMenu");  // back from a match: the persistent services are kept
        } else {
            LoadScene("Boot");
            Frames(1);
        }
        // A failed ASSERT leaves only this function; the calling test carries on after it.
        ASSERT_EQ(GetScene().Name(), "MainMenu");
        Frames(1);
        Tap("ShopBtn");
        Frames(1);
    }
    Store& RealStore() { return *Get("ShopPanel").GetComponent<Store>(); }
    std::string PriceOf(const std::string& item) { return TextOf(Get(item).Child(1)->Child(0)); }
    // A text that is no price gives -1, which fails a check against any earlier price, even the
    // starting 0.
    int Price(const std::string& item) { return Store::ParsePrice(PriceOf(item)).value_or(-1); }
    // A missing object and one hidden by a parent both give false; to tell that an object is gone,
    // use Find.
    bool Visible(const std::string& path) {
        SceneObject* o = Find(path);
        return o && o->ActiveInHierarchy();
    }

    Store& TheStore() { return *Get("Shop").GetComponent<Store>(); }
    int Key(const std::string& key) { return Prefs().GetInt(key); }
    // The tap on an item as the UI delivers it: selected, then its handler.
    void Tap(const std::string& name) { ServicesFixture::Press(name); }
    int Clicks() {
        int n = 0;
        for (const auto& e : GetEngine().Audio().Events()) n += e.clip == "buttonClick";
        return n;
    }
    int Signs() {
        int n = 0;
        for (SceneObject* root : GetScene().Roots()) {
            // Signs are root objects. A destroyed one may still be listed, so it is left out of
            // the count.
            n += root->Name() == "NotEnoughStars" && !root->IsDestroyed();
        }
        return n;
    }
    Color SkinColor(const std::string& item) {
        return Get(item).Child(0)->GetComponent<Image>()->color;
    }
    // Has its tag: two children once the frame's removals are done.
    bool Tagged(const std::string& item) { return Get(item).ChildCount() == 2; }
    void InitAds() {
        Frames(1);
        MobAdsNetwork::instance->InitializeAds();
        // Two delays and a small margin, which keeps the check below off the exact edge of the
        // second delay.
        Advance(2 * kDelay + 0.05);
        ASSERT_TRUE(MobAdsNetwork::instance->initialized);
    }
    int Shows() {
        int n = 0;
        // With a start position of 0, rfind matches only at the beginning, so this is a "starts
        // with" test.
        for (const auto& c : Ads().Calls()) n += c.rfind("Show(", 0) == 0;
        return n;
    }
};

}  // namespace pd::test

/*
 * Plays the purchase rules on the real shop: what a tap spends, saves, selects, logs and redraws,
 * and what it must leave alone. Tests prepare the prefs, open the shop, tap, and compare the saved
 * keys with the objects on screen. Prices are read from the tags, so new prices in the scene data
 * need no change here. Saved keys can be checked right after a tap, but a removed tag leaves its
 * item only with the next frame, hence the Frames(1) before child counts.
 */
#include "platform/render/RectTransform.h"
#include "platform/render/Sprite.h"
#include "shop/ShopFixture.h"

namespace pd {
namespace {

class Purchase : public test::ShopFixture {
protected:
    // The position is relative to the parent, so comparing a mark with an item has meaning only
    // because both lie in the same panel.
    Vec2 AnchoredAt(const std::string& name) {
        return Get(name).GetComponent<RectTransform>()->position;
    }
};

TEST_F(Purchase, EveryItemIsBoundAndPricedAndPricesRiseAlongEachPage) {
    OpenRealShop();
    struct Page {
        const char* prefix;
        int count;
        const char* tab;
    };
    for (const Page& page : {Page{"BallBg", 12, "BallTab"}, Page{"CannonBg", 5, "CannonTab"},
                             Page{"BarBg", 5, "PaddleTab"}}) {
        Tap(page.tab);
        // Starting from 0 on each page makes the first tagged price greater than zero, and the
        // strict comparison refuses two equal neighbours.
        int last = 0;
        for (int i = 1; i <= page.count; ++i) {
            const std::string name = page.prefix + std::to_string(i);
            SCOPED_TRACE(name);
            SceneObject& item = Get(name);
            ASSERT_NE(item.GetComponent<Button>(), nullptr);
            ASSERT_EQ(item.GetComponent<Button>()->onClick.size(), 1u);
            EXPECT_EQ(item.GetComponent<Button>()->onClick[0].intArg, i);
            // The first item of a page is owned from the first start, so its tag is gone and only
            // the skin is left; there is no price to read.
            if (i == 1) {
                EXPECT_EQ(item.ChildCount(), 1u);
                continue;
            }
            ASSERT_EQ(item.ChildCount(), 2u);
            EXPECT_GT(Price(name), last);
            last = Price(name);
            const std::string_view video = Store::ItemVideo(name);
            // An empty name means the item has no video offer. Otherwise the button it names must
            // exist and carry the ad component.
            if (!video.empty()) {
                EXPECT_NE(Get(std::string(video)).GetComponent<ShowAdmobRewarded>(), nullptr);
            }
        }
    }
}

TEST_F(Purchase, TheFirstShopStartOwnsAndSelectsTheFirstSkinsAndShowsOnlyTheBalls) {
    OpenRealShop();
    // Two kinds of key are checked together: a colour key holds the number of the selected skin,
    // an item key holds 1 for owned. On a first start both are 1.
    for (const char* key :
         {"BallColor", "CannonColor", "PaddleColor", "BallBg1", "CannonBg1", "BarBg1"}) {
        EXPECT_EQ(Key(key), 1) << key;
    }
    EXPECT_TRUE(LogHas("Ball1"));
    EXPECT_TRUE(Visible("BallBg2"));
    EXPECT_FALSE(Visible("CannonBg2"));
    EXPECT_FALSE(Visible("BarBg2"));
    // The open page's tab cannot be pressed, which also shows which page is open.
    EXPECT_FALSE(Get("BallTab").GetComponent<Button>()->interactable);
    EXPECT_TRUE(Get("CannonTab").GetComponent<Button>()->interactable);
    SceneObject& mark = Get("BallSelected");
    EXPECT_EQ(mark.Parent(), Get("BallBg1").Parent());
    EXPECT_EQ(AnchoredAt("BallSelected"), AnchoredAt("BallBg1") + Vec2(95, 95));
}

TEST_F(Purchase, AStoredSelectionIsKeptAtStart) {
    Prefs().SetInt("CannonColor", 3);
    OpenRealShop();
    EXPECT_EQ(Key("CannonColor"), 3);
    // Nothing was stored for the balls, so they alone of these two fall back to the first skin.
    EXPECT_EQ(Key("BallColor"), 1);
}

TEST_F(Purchase, StarsEqualToThePriceBuySelectAndUpdateTheDisplay) {
    OpenRealShop();
    const int price = Price("BallBg2");
    // Exactly the price, so the purchase must accept equality and leave 0 stars.
    Prefs().SetInt("Stars", price);
    // No frame passes before the checks that follow: keys, BallNum, star display, log and mark all
    // change within the tap.
    Tap("BallBg2");
    EXPECT_EQ(Key("BallBg2"), 1);
    EXPECT_EQ(Key("Stars"), 0);
    EXPECT_EQ(Key("BallColor"), 2);
    EXPECT_EQ(Store::BallNum, 2);
    EXPECT_EQ(TextOf(Get("MainStarBox").Child(0)), "0");
    EXPECT_TRUE(LogHas(std::to_string(price)));
    EXPECT_TRUE(LogHas("BallBg2 / " + std::to_string(price)));
    EXPECT_EQ(AnchoredAt("BallSelected"), AnchoredAt("BallBg2") + Vec2(95, 95));
    Frames(1);
    EXPECT_FALSE(Tagged("BallBg2"));
    EXPECT_EQ(SkinColor("BallBg2"), Color::White());
    EXPECT_EQ(Get("BallBg2").ChildCount(), 1u);  // the mark is no child of the item
    EXPECT_EQ(Signs(), 0);
}

TEST_F(Purchase, OneStarShortShowsARisingFadingSignEachPressAndSavesNothing) {
    OpenRealShop();
    Prefs().SetInt("Stars", Price("BallBg2") - 1);
    // A copy of all saved entries, so that a stray write to any key shows up at the end.
    const auto before = Prefs().Entries();
    Tap("BallBg2");
    Frames(1);
    ASSERT_EQ(Signs(), 1);
    SceneObject& sign = Get("NotEnoughStars");
    // The sign is a root object, so it is compared with the item's world position, not the one
    // inside the panel.
    const Vec3 at = Get("BallBg2").GetComponent<RectTransform>()->WorldPosition();
    EXPECT_NEAR(sign.Position().x, at.x, 1e-4);
    EXPECT_NEAR(sign.Position().y, at.y, 0.02);  // one frame of its rise
    EXPECT_EQ(sign.Parent(), nullptr);
    EXPECT_TRUE(sign.GetComponent<Sprite>()->overUi);
    // The waits follow one sign's life: still opaque at about 0.45 s, half faded at about 0.75 s,
    // gone soon after 1 s. The two signs made at 0.75 s are only 0.3 s old when the first
    // disappears, so 3 becomes 2.
    Advance(0.45);
    EXPECT_FLOAT_EQ(sign.GetComponent<Sprite>()->color.a, 1.f);
    Advance(0.3);
    const float alpha = sign.GetComponent<Sprite>()->color.a;
    EXPECT_GT(alpha, 0.f);
    EXPECT_LT(alpha, 1.f);
    EXPECT_FLOAT_EQ(sign.Child(0)->GetComponent<Sprite>()->color.a, alpha);  // the words too
    EXPECT_GT(sign.Position().y, at.y + 0.5f);
    Tap("BallBg2");
    Tap("BallBg2");
    Frames(1);
    EXPECT_EQ(Signs(), 3);
    Advance(0.3);  // the first sign has risen its unit and gone
    EXPECT_EQ(Signs(), 2);
    EXPECT_EQ(Prefs().Entries(), before);
    EXPECT_TRUE(Tagged("BallBg2"));
}

TEST_F(Purchase, ThePaddlesLogTheItemFirst) {
    OpenRealShop();
    Tap("PaddleTab");
    Prefs().SetInt("Stars", Price("BarBg2"));
    Tap("BarBg2");
    EXPECT_EQ(Key("PaddleColor"), 2);
    const auto& lines = GetLog().Lines();
    ASSERT_GE(lines.size(), 2u);
    // The balls log the price and then "item / price"; the paddles put the item's name first.
    // Reading the last two lines means nothing else may be logged after them.
    EXPECT_EQ(lines[lines.size() - 2].text, "BarBg2");
    EXPECT_EQ(lines.back().text, "BarBg2 / " + std::to_string(Price("BarBg2")));
}

TEST_F(Purchase, AnOwnedItemWithoutItsTagIsSelectedWithoutReadingAPrice) {
    Prefs().SetInt("BallBg3", 1);
    OpenRealShop();
    ASSERT_FALSE(Tagged("BallBg3"));
    Tap("BallBg3");
    EXPECT_EQ(Key("BallColor"), 3);
    // The " / " stands in the line that a purchase logs, so its absence shows that nothing was
    // bought.
    EXPECT_FALSE(LogContains(" / "));
}

TEST_F(Purchase, AnOwnedItemStillShowingItsTagIsNotPaidForAgain) {
    OpenRealShop();
    Tap("CannonTab");
    Prefs().SetInt("CannonBg2", 1);  // owned since the page was refreshed
    Prefs().SetInt("Stars", 500);
    Tap("CannonBg2");
    EXPECT_EQ(Key("Stars"), 500);
    EXPECT_EQ(Key("CannonColor"), 2);
    Frames(1);
    // The tap selects the cannon and also clears the leftover tag.
    EXPECT_FALSE(Tagged("CannonBg2"));
}

TEST_F(Purchase, BuyingBallElevenWithStarsTakesItsVideoOfferAwayForGood) {
    OpenRealShop();
    Prefs().SetInt("Stars", Price("BallBg11"));
    Tap("BallBg11");
    EXPECT_EQ(Key("Stars"), 0);
    EXPECT_EQ(Key("BallBg11"), 1);
    // The offer is saved under its button's name. That key keeps the button away when the menu is
    // loaded again below.
    EXPECT_EQ(Key("BallVideoBtn11"), 1);
    EXPECT_EQ(Key("BallColor"), 11);
    Frames(1);
    EXPECT_EQ(Find("BallVideoBtn11"), nullptr);

    OpenRealShop();
    EXPECT_EQ(Find("BallVideoBtn11"), nullptr);
    // The neighbouring offer must survive: only the bought ball's button goes.
    EXPECT_TRUE(Visible("BallVideoBtn10"));
}

TEST_F(Purchase, TheCannonTabShowsAnOwnedThirdCannonAndMarksItself) {
    // Ownership and selection are separate keys: the first takes the tag off, the second decides
    // where the mark sits.
    Prefs().SetInt("CannonBg3", 1);
    Prefs().SetInt("CannonColor", 3);
    OpenRealShop();
    Tap("CannonTab");
    Frames(1);
    EXPECT_TRUE(Visible("CannonBg2"));
    EXPECT_FALSE(Visible("BallBg2"));
    EXPECT_FALSE(Tagged("CannonBg3"));
    EXPECT_EQ(SkinColor("CannonBg3"), Color::White());
    EXPECT_TRUE(Tagged("CannonBg4"));
    EXPECT_FALSE(Get("CannonTab").GetComponent<Button>()->interactable);
    EXPECT_TRUE(Get("BallTab").GetComponent<Button>()->interactable);
    EXPECT_TRUE(Get("PaddleTab").GetComponent<Button>()->interactable);
    EXPECT_EQ(AnchoredAt("CannonSelected"), AnchoredAt("CannonBg3") + Vec2(95, 95));

    Tap("PaddleTab");
    EXPECT_TRUE(Get("CannonTab").GetComponent<Button>()->interactable);
    EXPECT_FALSE(Get("PaddleTab").GetComponent<Button>()->interactable);
}

TEST_F(Purchase, TheShopReopenedOnThePaddlePageStillRefreshesTheBalls) {
    OpenRealShop();
    Tap("PaddleTab");
    Tap("PanalClose");
    // Written while the shop is closed with the ball page hidden, so only the refresh on reopening
    // can pick it up.
    Prefs().SetInt("BallBg4", 1);
    Tap("ShopBtn");
    Frames(1);
    EXPECT_TRUE(Visible("BarBg2"));  // the page left open stays open
    // The lookup goes through the store because the ball page is hidden at this point.
    EXPECT_EQ(RealStore().FindItem("BallBg4")->ChildCount(), 1u);
    EXPECT_FALSE(LogContains("has no item"));
    Tap("BallTab");
    EXPECT_EQ(SkinColor("BallBg4"), Color::White());
}

}  // namespace
}  // namespace pd

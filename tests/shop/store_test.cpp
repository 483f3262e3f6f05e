/*
 * Runs the shop the way a player does and reads the outcome from the stored keys, the live scene
 * objects and the log. A case seeds stars or owned items in the prefs, opens the shop, taps an
 * item or tab by name, and then checks what changed. Seeds that the start-up should see must be
 * stored before OpenShop. Keys are read straight after a tap, while removed tags and offers are
 * checked one frame later. Refusals compare a snapshot of all stored entries, so a stray write to
 * an unrelated key fails too.
 */
#include "platform/render/RectTransform.h"
#include "platform/render/Sprite.h"
#include "shop/ShopFixture.h"

namespace pd {
namespace {

using test::ShopFixture;

class Shop : public ShopFixture {};

TEST_F(Shop, FirstStartOwnsTheFirstSkinsSelectsThemAndShowsTheBallTab) {
    OpenShop();
    for (const char* key :
         {"BallColor", "CannonColor", "PaddleColor", "BallBg1", "CannonBg1", "BarBg1"}) {
        EXPECT_EQ(Key(key), 1) << key;
    }
    EXPECT_TRUE(LogHas("Ball1"));
    EXPECT_TRUE(Get("BallPanel").ActiveSelf());
    // Hidden panels are reached through their parent, because Get looks up active objects only and
    // would fail the test here.
    EXPECT_FALSE(Get("Shop").FindChild("CannonPanel")->ActiveSelf());
    EXPECT_FALSE(Get("Shop").FindChild("BarPanel")->ActiveSelf());
    // The open tab is marked by making its own button not interactable; the other tabs stay
    // pressable.
    EXPECT_FALSE(Get("BallTab").GetComponent<Button>()->interactable);
    EXPECT_TRUE(Get("CannonTab").GetComponent<Button>()->interactable);
}

TEST_F(Shop, AStoredSelectionIsKeptAtStart) {
    // Start-up fills in only a selection that is not there yet: the stored 3 survives, while
    // BallColor, which has no value, becomes 1.
    Prefs().SetInt("CannonColor", 3);
    OpenShop();
    EXPECT_EQ(Key("CannonColor"), 3);
    EXPECT_EQ(Key("BallColor"), 1);
}

TEST_F(Shop, StarsEqualToThePriceBuySelectAndUpdateTheDisplay) {
    // This is the exact boundary: the price is 20, so 20 - 20 leaves 0 and the comparison must
    // accept equality.
    Prefs().SetInt("Stars", 20);
    OpenShop();
    Tap("BallBg2");
    EXPECT_EQ(Key("BallBg2"), 1);
    EXPECT_EQ(Key("Stars"), 0);
    EXPECT_EQ(Key("BallColor"), 2);
    EXPECT_EQ(Store::BallNum, 2);
    EXPECT_EQ(TextOf(Get("MainStarBox").Child(0)), "0");
    EXPECT_TRUE(LogHas("20"));
    EXPECT_TRUE(LogHas("BallBg2 / 20"));
    EXPECT_EQ(Clicks(), 1);
    Frames(1);
    EXPECT_FALSE(Tagged("BallBg2"));
    EXPECT_EQ(SkinColor("BallBg2"), Color::White());
    EXPECT_EQ(Signs(), 0);
}

TEST_F(Shop, OneStarShortShowsARisingFadingSignEachPressAndSavesNothing) {
    // One below the price of 20, so the purchase must be refused.
    Prefs().SetInt("Stars", 19);
    OpenShop();
    const auto before = Prefs().Entries();
    Tap("BallBg2");
    Frames(1);
    ASSERT_EQ(Signs(), 1);
    SceneObject& sign = Get("NotEnoughStars");
    const Vec3 at = Get("BallBg2").GetComponent<RectTransform>()->WorldPosition();
    EXPECT_NEAR(sign.Position().x, at.x, 1e-4);
    EXPECT_NEAR(sign.Position().y, at.y, 0.02);  // one frame of its rise
    // The sign is a root object of the scene, not a child of the item or its panel.
    EXPECT_EQ(sign.Parent(), nullptr);
    EXPECT_TRUE(sign.GetComponent<Sprite>()->overUi);
    // The two waits sample both phases of the sign: still opaque after about 0.47 s, partly faded
    // and more than half a unit up after about 0.77 s.
    Advance(0.45);
    EXPECT_FLOAT_EQ(sign.GetComponent<Sprite>()->color.a, 1.f);
    Advance(0.3);
    const float alpha = sign.GetComponent<Sprite>()->color.a;
    EXPECT_GT(alpha, 0.f);
    EXPECT_LT(alpha, 1.f);
    EXPECT_GT(sign.Position().y, at.y + 0.5f);
    EXPECT_FLOAT_EQ(sign.Child(0)->GetComponent<Sprite>()->color.a, alpha);  // the words too
    Tap("BallBg2");
    Tap("BallBg2");
    Frames(1);
    EXPECT_EQ(Signs(), 3);
    // By now the first sign is at least 1.08 s old (two frames plus 0.45 + 0.3 + 0.3), while the
    // two later ones are only about 0.3 s into their rise.
    Advance(0.3);  // the first sign has risen its unit and gone
    EXPECT_EQ(Signs(), 2);
    EXPECT_EQ(Prefs().Entries(), before);
    EXPECT_TRUE(Tagged("BallBg2"));
}

TEST_F(Shop, AnOwnedItemWithoutItsTagIsSelectedWithoutReadingAPrice) {
    Prefs().SetInt("BallBg3", 1);
    OpenShop();
    Tap("BallBg3");
    EXPECT_EQ(Key("BallColor"), 3);
    // Reading a price logs the item and the amount, as in "BallBg2 / 20", so the missing separator
    // shows that no tag was consulted.
    EXPECT_FALSE(LogContains(" / "));
}

TEST_F(Shop, AnOwnedItemStillShowingItsTagIsNotPaidForAgain) {
    Prefs().SetInt("BallBg2", 1);
    // 50 stars would cover the price of 20, so a second payment would show as 30 left.
    Prefs().SetInt("Stars", 50);
    OpenShop();
    Tap("BallBg2");
    EXPECT_EQ(Key("Stars"), 50);
    EXPECT_EQ(Key("BallColor"), 2);
    Frames(1);
    EXPECT_FALSE(Tagged("BallBg2"));
}

TEST_F(Shop, BuyingAVideoItemRemovesItsOfferNowAndAtTheNextLoad) {
    Prefs().SetInt("Stars", 500);
    OpenShop();
    Tap("BallBg11");
    EXPECT_EQ(Key("BallBg11"), 1);
    EXPECT_EQ(Key("BallVideoBtn11"), 1);
    // The price is 110: 500 - 110 = 390. The purchase also writes the key of the video offer,
    // which is what keeps the offer away after a reload.
    EXPECT_EQ(Key("Stars"), 390);
    Frames(1);
    EXPECT_EQ(Find("BallVideoBtn11"), nullptr);

    LoadSceneJson(SceneJson(DefaultBalls()).dump());
    ASSERT_NE(Find("BallVideoBtn11"), nullptr);  // as the scene holds it, until it starts
    Frames(1);
    EXPECT_EQ(Find("BallVideoBtn11"), nullptr);
    // Only offers whose key is stored are removed; the cannon offer has none and must survive the
    // same start.
    EXPECT_NE(Find("CannorVideoBtn4"), nullptr);
}

TEST_F(Shop, AnItemWhoseVideoButtonIsMissingIsStillBoughtWithItsOfferKey) {
    // The stars match the price of 100. The offer key has to be written even though there is no
    // button to remove, or the stored state would depend on the scene's contents.
    Prefs().SetInt("Stars", 100);
    OpenShop();  // "BallBg10" has no video button in this shop
    Tap("BallBg10");
    EXPECT_EQ(Key("BallBg10"), 1);
    EXPECT_EQ(Key("BallVideoBtn10"), 1);
    EXPECT_EQ(Key("Stars"), 0);
}

TEST_F(Shop, TheCannonTabRefreshesOwnedCannonsAndMarksItsButton) {
    // Ownership is stored without a purchase, so the tag can only go because the shop refreshes
    // its items from the keys.
    Prefs().SetInt("CannonBg3", 1);
    OpenShop();
    Tap("CannonTab");
    Frames(1);
    EXPECT_TRUE(Get("CannonPanel").ActiveSelf());
    EXPECT_FALSE(Get("Shop").FindChild("BallPanel")->ActiveSelf());
    EXPECT_FALSE(Tagged("CannonBg3"));
    EXPECT_EQ(SkinColor("CannonBg3"), Color::White());
    EXPECT_TRUE(Tagged("CannonBg4"));
    EXPECT_FALSE(Get("CannonTab").GetComponent<Button>()->interactable);
    EXPECT_TRUE(Get("BallTab").GetComponent<Button>()->interactable);
    EXPECT_TRUE(Get("BarTab").GetComponent<Button>()->interactable);
    // Missing cannons (2 and 5 here) are skipped, not fatal.
    EXPECT_TRUE(LogHas("Store: the shop has no item CannonBg2; it is skipped"));

    Tap("BarTab");
    EXPECT_TRUE(Get("CannonTab").GetComponent<Button>()->interactable);
    EXPECT_FALSE(Get("BarTab").GetComponent<Button>()->interactable);
}

TEST_F(Shop, TheBallsAreFoundWhileTheirPanelIsHidden) {
    Prefs().SetInt("BallBg2", 1);
    OpenShop();
    Tap("BarTab");
    // Page 0 is the balls. Their panel is inactive now, so the refresh has to reach the items
    // through the hierarchy and not by a search for active objects.
    EXPECT_TRUE(TheStore().RefreshItems(0));
    Frames(1);
    // Two children is an item that still carries its tag.
    EXPECT_FALSE(Get("Shop").FindChild("BallPanel")->FindChild("BallBg2")->ChildCount() == 2);
    EXPECT_FALSE(LogContains("no item BallBg2"));
}

TEST_F(Shop, PriceTextsThatAreNoPriceRefuseThePurchase) {
    struct Case {
        const char* text;
        bool hasText;
    };
    // The cases cover letters, signs, inner spaces, hex, blanks and numbers that are too long.
    // 1234567890 would fit a 32-bit int but is refused for its ten digits, whereas nine digits are
    // accepted by ParsePrice below. The last case has no text at all, unlike the empty text before
    // it.
    const Case cases[] = {{"abc", true},         {"12abc", true},      {"-5", true}, {"", true},
                          {"   ", true},         {"1 2", true},        {"+5", true}, {"0x10", true},
                          {"99999999999", true}, {"1234567890", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("price text \"") + c.text + "\"" + (c.hasText ? "" : " (none)"));
        // A new engine for each case keeps log lines and click counts from carrying over. The data
        // folder stays the same, so the stars are set again.
        Boot();
        Sandboxes();
        Prefs().SetInt("Stars", 7);
        J balls = J::array({Item("BallBg1", "BallPurchase", 1, "0"),
                            Item("BallBg2", "BallPurchase", 2, c.text, c.hasText)});
        OpenShop(balls);
        const auto before = Prefs().Entries();
        Tap("BallBg2");
        Frames(1);
        EXPECT_EQ(Prefs().Entries(), before);
        EXPECT_TRUE(Tagged("BallBg2"));
        // An unreadable price is not a shortage of stars, so the sign must not appear; the press
        // still clicks once.
        EXPECT_EQ(Signs(), 0);
        EXPECT_TRUE(LogContains("Store: the price tag of BallBg2 reads"));
        EXPECT_EQ(Clicks(), 1);
    }
}

TEST_F(Shop, PricesAreDigitsWithSpacesAroundAtMost) {
    EXPECT_EQ(Store::ParsePrice(" 25 "), 25);
    EXPECT_EQ(Store::ParsePrice("007"), 7);
    EXPECT_EQ(Store::ParsePrice("999999999"), 999999999);
    // Only spaces are trimmed. A tab makes the text invalid, and the result is then nullopt, not
    // zero.
    EXPECT_EQ(Store::ParsePrice("\t5"), std::nullopt);
}

TEST_F(Shop, HandlersWithNothingOrTheWrongThingSelectedClickWarnAndStop) {
    Prefs().SetInt("Stars", 100);
    OpenShop();
    const auto before = Prefs().Entries();
    // The handlers take the pressed item from the engine's selected object and not from the number
    // alone, so calling them directly allows a mismatch that a tap cannot produce.
    GetEngine().SetSelectedObject(nullptr);
    TheStore().BallPurchase(2);
    EXPECT_TRUE(LogHas("Store: an item was pressed but nothing is selected"));
    GetEngine().SetSelectedObject(&Get("BallBg2"));
    TheStore().CannonPurchase(2);
    EXPECT_TRUE(LogContains("BallBg2 is not an item of the CannonBg page"));
    EXPECT_EQ(Prefs().Entries(), before);

    TheStore().ShopSelection(3);
    EXPECT_TRUE(LogHas("Store: there is no tab 3"));
    EXPECT_TRUE(Get("BallPanel").ActiveSelf());
    // Each of the three refused calls clicks once, since the sound does not depend on success.
    EXPECT_EQ(Clicks(), 3);
}

TEST_F(Shop, TheSelectedMarkSitsOnTheSelectedBall) {
    OpenShop();
    SceneObject& mark = Get("BallMark");
    EXPECT_EQ(mark.GetComponent<RectTransform>()->position,
              Get("BallBg1").GetComponent<RectTransform>()->position);
    // The stars are added after the shop has opened, so the purchase must read the balance at the
    // moment of the tap.
    Prefs().SetInt("Stars", 20);
    Tap("BallBg2");
    EXPECT_EQ(mark.GetComponent<RectTransform>()->position,
              Get("BallBg2").GetComponent<RectTransform>()->position);
    EXPECT_EQ(Get("BallBg2").ChildCount(), 2u);  // the mark is no child of the item
}

}  // namespace
}  // namespace pd

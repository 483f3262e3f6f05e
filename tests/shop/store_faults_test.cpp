/*
 * Checks how the Store copes with faulty scene data and misdirected calls: gaps in a page, a
 * missing video button, price texts that cannot be read, a wrong or absent selection, and a tab
 * that does not exist. The tests run on the small shop of ShopFixture, whose gaps are part of its
 * design. A refusal must warn in the log and leave the saved prefs as they were.
 */
#include "shop/ShopFixture.h"

namespace pd {
namespace {

using test::ShopFixture;

// Faults of the scene data that the real shop does not have, on a small shop of its own.
class Shop : public ShopFixture {};

TEST_F(Shop, AnItemWhoseVideoButtonIsMissingIsStillBoughtWithItsOfferKey) {
    // Exactly the price of ball 10, so 0 stars remain.
    Prefs().SetInt("Stars", 100);
    OpenShop();  // "BallBg10" has no video button in this shop
    Tap("BallBg10");
    EXPECT_EQ(Key("BallBg10"), 1);
    EXPECT_EQ(Key("BallVideoBtn10"), 1);
    EXPECT_EQ(Key("Stars"), 0);
}

TEST_F(Shop, ItemsMissingFromAPageAreSkippedWithAWarning) {
    Prefs().SetInt("CannonBg3", 1);
    OpenShop();  // this shop has cannons 1, 3 and 4 only
    Tap("CannonTab");
    Frames(1);
    EXPECT_TRUE(LogHas("Store: the shop has no item CannonBg2; it is skipped"));
    EXPECT_TRUE(LogHas("Store: the shop has no item CannonBg5; it is skipped"));
    // Cannon 3 comes after the missing cannon 2, so the refresh went on past the gap.
    EXPECT_FALSE(Tagged("CannonBg3"));
}

TEST_F(Shop, PriceTextsThatAreNoPriceRefuseThePurchase) {
    struct Case {
        const char* text;
        bool hasText;
    };
    // "1234567890" would fit a 32-bit int but has ten digits; nine is the longest price accepted.
    const Case cases[] = {{"abc", true},         {"12abc", true},      {"-5", true}, {"", true},
                          {"   ", true},         {"1 2", true},        {"+5", true}, {"0x10", true},
                          {"99999999999", true}, {"1234567890", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("price text \"") + c.text + "\"" + (c.hasText ? "" : " (none)"));
        // Each case starts afresh; otherwise the click count below would include earlier cases.
        Boot();
        Sandboxes();
        Prefs().SetInt("Stars", 7);
        J balls = J::array({Item("BallBg1", "BallPurchase", 1, "0"),
                            Item("BallBg2", "BallPurchase", 2, c.text, c.hasText)});
        OpenShop(balls);
        // Taken after opening, since the shop's start itself saves the first skins.
        const auto before = Prefs().Entries();
        Tap("BallBg2");
        Frames(1);
        EXPECT_EQ(Prefs().Entries(), before);
        EXPECT_TRUE(Tagged("BallBg2"));
        // An unreadable price must not pass for a lack of stars.
        EXPECT_EQ(Signs(), 0);
        EXPECT_TRUE(LogContains("Store: the price tag of BallBg2 reads"));
        EXPECT_EQ(Clicks(), 1);
    }
}

TEST_F(Shop, PricesAreDigitsWithSpacesAroundAtMost) {
    EXPECT_EQ(Store::ParsePrice(" 25 "), 25);
    // Leading zeros are read as decimal.
    EXPECT_EQ(Store::ParsePrice("007"), 7);
    EXPECT_EQ(Store::ParsePrice("999999999"), 999999999);
    EXPECT_EQ(Store::ParsePrice("\t5"), std::nullopt);
}

TEST_F(Shop, HandlersWithNothingOrTheWrongThingSelectedClickWarnAndStop) {
    Prefs().SetInt("Stars", 100);
    OpenShop();
    const auto before = Prefs().Entries();
    // Handlers take the item from the engine's selection, which Tap would set; calling them
    // directly leaves it to the test.
    GetEngine().SetSelectedObject(nullptr);
    TheStore().BallPurchase(2);
    EXPECT_TRUE(LogHas("Store: an item was pressed but nothing is selected"));
    GetEngine().SetSelectedObject(&Get("BallBg2"));
    // The number 2 fits both pages, so only the selected object's name can give the mistake away.
    TheStore().CannonPurchase(2);
    EXPECT_TRUE(LogContains("BallBg2 is not an item of the CannonBg page"));
    EXPECT_EQ(Prefs().Entries(), before);

    TheStore().ShopSelection(3);
    EXPECT_TRUE(LogHas("Store: there is no tab 3"));
    EXPECT_TRUE(Get("BallPanel").ActiveSelf());
    // One click for each refused call: the sound does not depend on success.
    EXPECT_EQ(Clicks(), 3);
}

}  // namespace
}  // namespace pd

/*
 * Walks through the real main menu's shop: item bindings and prices, the first start, buying,
 * refusal for lack of stars, reopening on a kept page, and unlocking by a watched video. SetUp
 * saves the privacy answers, then each test opens the shop, taps and reads back prefs and objects.
 * The class has its own OpenRealShop, RealStore, PriceOf and Visible, which hide those of
 * ShopFixture, so a change to the base versions does not reach these tests.
 */
#include "platform/render/RectTransform.h"
#include "shop/ShopFixture.h"

namespace pd {
namespace {

// The shop of the real main menu, reached as a player reaches it: boot, menu, shop button.
class ShopPanel : public test::ShopFixture {
protected:
    // The answers are saved before any scene is loaded, so that Boot goes straight on to the main
    // menu, as OpenRealShop asserts.
    void SetUp() override {
        ShopFixture::SetUp();
        Prefs().SetInt("Agreed", 1);  // the privacy question is behind us
        Prefs().SetInt("ConsentSet", 1);
    }
    void OpenRealShop() {
        // True on a second call in the same test; the reloaded shop then starts from the prefs
        // saved so far.
        if (GetScene().Name() == "MainMenu") {
            LoadScene("MainMenu");  // back from a match: the persistent services are kept
        } else {
            LoadScene("Boot");
            Frames(1);
        }
        ASSERT_EQ(GetScene().Name(), "MainMenu");
        Frames(1);
        Tap("ShopBtn");
        Frames(1);
    }
    // The real menu keeps its Store on "ShopPanel", the small shop on "Shop", so TheStore does not
    // serve here.
    Store& RealStore() { return *Get("ShopPanel").GetComponent<Store>(); }
    // Child 1 is the tag and its child 0 the label. An owned item has no child 1, so call this
    // only while the tag is there.
    std::string PriceOf(const std::string& item) { return TextOf(Get(item).Child(1)->Child(0)); }
    bool Visible(const std::string& path) {
        SceneObject* o = Find(path);
        return o && o->ActiveInHierarchy();
    }
};

TEST_F(ShopPanel, EveryItemIsBoundAndPricedAndOnlyTheBallPageShowsAtFirst) {
    OpenRealShop();
    struct Page {
        const char* prefix;
        int count;
        int tab;
    };
    for (const Page& page : {Page{"BallBg", 12, 0}, Page{"CannonBg", 5, 1}, Page{"BarBg", 5, 2}}) {
        // Page 0 is already open and its tab disabled, so only the other two are tapped.
        if (page.tab > 0) Tap(page.tab == 1 ? "CannonTab" : "PaddleTab");
        int last = 0;
        for (int i = 1; i <= page.count; ++i) {
            const std::string name = page.prefix + std::to_string(i);
            SCOPED_TRACE(name);
            SceneObject& item = Get(name);
            ASSERT_NE(item.GetComponent<Button>(), nullptr);
            ASSERT_EQ(item.GetComponent<Button>()->onClick.size(), 1u);
            EXPECT_EQ(item.GetComponent<Button>()->onClick[0].intArg, i);
            // The first skins are owned from the start and have no tag, so the price checks begin
            // at item 2.
            if (i == 1) {
                EXPECT_EQ(item.ChildCount(), 1u);
                continue;
            }
            ASSERT_EQ(item.ChildCount(), 2u);
            const auto price = Store::ParsePrice(PriceOf(name));
            // Must stop the test here, since the next lines read the value; the trace above names
            // the item at fault.
            ASSERT_TRUE(price.has_value());
            EXPECT_GT(*price, last) << "prices rise along the page";
            last = *price;
            const std::string_view video = Store::ItemVideo(name);
            if (!video.empty()) {
                EXPECT_NE(Get(std::string(video)).GetComponent<ShowAdmobRewarded>(), nullptr);
            }
        }
    }
}

TEST_F(ShopPanel, AFirstStartShowsOnlyTheBallsWithTheFirstBallMarked) {
    OpenRealShop();
    EXPECT_EQ(Key("BallColor"), 1);
    EXPECT_EQ(Key("BarBg1"), 1);
    EXPECT_TRUE(Visible("BallBg2"));
    EXPECT_FALSE(Visible("CannonBg2"));
    EXPECT_FALSE(Visible("BarBg2"));
    SceneObject& mark = Get("BallSelected");
    // The mark and the ball share a parent, which makes their anchored positions comparable below.
    EXPECT_EQ(mark.Parent(), Get("BallBg1").Parent());
    const Vec2 item = Get("BallBg1").GetComponent<RectTransform>()->position;
    EXPECT_EQ(mark.GetComponent<RectTransform>()->position, item + Vec2(95, 95));
}

TEST_F(ShopPanel, BuyingBallElevenWithStarsTakesItsVideoOfferAwayForGood) {
    OpenRealShop();
    // Read before the tap, because the purchase takes the tag away together with its price.
    const int price = *Store::ParsePrice(PriceOf("BallBg11"));
    Prefs().SetInt("Stars", price);
    Tap("BallBg11");
    EXPECT_EQ(Key("Stars"), 0);
    EXPECT_EQ(Key("BallBg11"), 1);
    EXPECT_EQ(Key("BallVideoBtn11"), 1);
    EXPECT_EQ(Key("BallColor"), 11);
    Frames(1);
    EXPECT_EQ(Find("BallVideoBtn11"), nullptr);
    EXPECT_EQ(TextOf(Get("MainStarBox").Child(0)), "0");

    // Loading the menu again proves that the saved key removes the offer, not just the destruction
    // of the earlier button.
    OpenRealShop();
    EXPECT_EQ(Find("BallVideoBtn11"), nullptr);
    EXPECT_TRUE(Visible("BallVideoBtn10"));
}

TEST_F(ShopPanel, OneStarShortOfARealPriceShowsTheSignOverThePanel) {
    OpenRealShop();
    Tap("PaddleTab");
    // One star short, the nearest refusal: a price of 25 would leave the player with 24.
    Prefs().SetInt("Stars", *Store::ParsePrice(PriceOf("BarBg2")) - 1);
    Tap("BarBg2");
    Frames(1);
    EXPECT_EQ(Signs(), 1);
    EXPECT_EQ(Key("BarBg2"), 0);
    // Still the first paddle: a refused purchase neither owns nor selects.
    EXPECT_EQ(Key("PaddleColor"), 1);
    EXPECT_TRUE(LogHas("BarBg2"));  // the paddles log the item first
}

TEST_F(ShopPanel, TheCannonTabShowsAnOwnedThirdCannonAndMarksItself) {
    Prefs().SetInt("CannonBg3", 1);
    Prefs().SetInt("CannonColor", 3);
    OpenRealShop();
    Tap("CannonTab");
    Frames(1);
    EXPECT_FALSE(Tagged("CannonBg3"));
    EXPECT_EQ(SkinColor("CannonBg3"), Color::White());
    EXPECT_FALSE(Get("CannonTab").GetComponent<Button>()->interactable);
    EXPECT_TRUE(Get("PaddleTab").GetComponent<Button>()->interactable);
    const Vec2 item = Get("CannonBg3").GetComponent<RectTransform>()->position;
    EXPECT_EQ(Get("CannonSelected").GetComponent<RectTransform>()->position, item + Vec2(95, 95));
}

TEST_F(ShopPanel, TheShopReopenedOnThePaddlePageStillRefreshesTheBalls) {
    OpenRealShop();
    Tap("PaddleTab");
    Tap("PanalClose");
    // Changed while the shop is closed and its paddle page was the last one open, so the reopening
    // has to refresh a page that stays hidden.
    Prefs().SetInt("BallBg4", 1);
    Tap("ShopBtn");
    Frames(1);
    EXPECT_TRUE(Visible("BarBg2"));  // the page left open stays open
    EXPECT_EQ(RealStore().FindItem("BallBg4")->ChildCount(), 1u);
    // This warning would appear if the refresh could not find items on hidden pages.
    EXPECT_FALSE(LogContains("has no item"));
    Tap("BallTab");
    EXPECT_EQ(SkinColor("BallBg4"), Color::White());
}

TEST_F(ShopPanel, AWatchedVideoUnlocksTheFourthCannon) {
    // The video lasts one second, so the 1.1 seconds waited after "Yes" run past its end and the
    // reward.
    Ads().SetRewardedSeconds(1.0);
    OpenRealShop();
    // Needs the menu to be open already, because it works through MobAdsNetwork::instance, and
    // comes before the offer is tapped.
    InitAds();
    Prefs().SetInt("Stars", 3);
    Tap("CannonTab");
    Tap("CannorVideoBtn4");
    ASSERT_TRUE(Visible("VideoAdPopUp"));
    Tap("YesWatchVideo");
    Advance(1.1);
    // The spelling "Cannor" belongs to the data: one string names both the button and its saved
    // key, so neither can be respelled alone.
    EXPECT_EQ(Key("CannorVideoBtn4"), 1);
    EXPECT_EQ(Key("CannonBg4"), 1);
    // A balance that stays at 3 shows that the video costs no stars.
    EXPECT_EQ(Key("Stars"), 3);
    // Unlike a purchase with stars, the video unlocks the cannon without selecting it.
    EXPECT_EQ(Key("CannonColor"), 1);
    EXPECT_FALSE(Visible("VideoAdPopUp"));
    EXPECT_FALSE(Visible("CannorVideoBtn4"));
    // The offer is already hidden at this point, but the tag's removal needs a frame.
    Frames(1);
    EXPECT_FALSE(Tagged("CannonBg4"));
    EXPECT_EQ(SkinColor("CannonBg4"), Color::White());
}

}  // namespace
}  // namespace pd

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/render/RectTransform.h"
#include "platform/render/Text.h"
#include "shop/ShopFixture.h"

namespace pd {
namespace {

// How the real shop reads at a glance: the chosen tab, prices beyond the star total, owned
// skins, the bursts of a purchase and an unlock, the skin a video offers.
class ShopLooks : public test::ShopFixture {
protected:
    // Shown or hidden behind another tab.
    SceneObject& Item(const std::string& name) {
        SceneObject* item = RealStore().FindItem(name);
        EXPECT_NE(item, nullptr) << name;
        if (!item) throw std::runtime_error("missing item " + name);
        return *item;
    }
    Color PriceColorOf(const std::string& item) {
        return Item(item).Child(1)->Child(0)->GetComponent<Text>()->color;
    }
    Color CardColor(const std::string& item) { return Item(item).GetComponent<Image>()->color; }
    Button& TabButton(const std::string& tab) { return *Get(tab).GetComponent<Button>(); }
    bool ChosenMarkShown(const std::string& tab) {
        SceneObject* mark = Get(tab).FindChild("Chosen");
        return mark && mark->ActiveInHierarchy();
    }
    SceneObject* Root(const std::string& name) {
        for (SceneObject* root : GetScene().Roots()) {
            if (root->Name() == name && !root->IsDestroyed()) return root;
        }
        return nullptr;
    }
};

TEST_F(ShopLooks, TheCurrentTabIsMarkedAndDrawnFullBrightTheOthersStayPressable) {
    OpenRealShop();
    const std::vector<std::string> tabs{"BallTab", "CannonTab", "PaddleTab"};
    // The ball tab is current when the shop opens; a tap on the current tab does nothing.
    for (const char* name : {"BallTab", "CannonTab", "PaddleTab", "BallTab"}) {
        const std::string chosen = name;
        SCOPED_TRACE(chosen);
        Tap(chosen);
        Frames(1);
        for (const std::string& tab : tabs) {
            const bool current = tab == chosen;
            EXPECT_EQ(TabButton(tab).IsInteractable(), !current) << tab;
            EXPECT_EQ(ChosenMarkShown(tab), current) << tab;
            // Not darkened as a disabled button would be.
            EXPECT_EQ(TabButton(tab).CurrentTint(), Color::White()) << tab;
        }
    }
}

// Marks are colours on the tag and the card, never children: an unowned item keeps exactly its
// skin and its tag, and they follow the star total whoever changes it.
TEST_F(ShopLooks, PricesBeyondTheStarTotalAreMutedAndFollowItAsItChanges) {
    Prefs().SetInt("Stars", 15);
    OpenRealShop();
    const Store& store = RealStore();
    ASSERT_NE(store.PriceColor, store.TooDearPriceColor);
    struct Step {
        int stars;  // -1: as the step before left it
        std::function<void()> act;
        std::vector<std::pair<const char*, bool>> affordable;  // item, can be bought
    };
    const std::vector<Step> steps{
        {15,
         nullptr,
         {{"BallBg2", true}, {"BallBg3", true}, {"BallBg4", false}, {"CannonBg2", false}}},
        {19, nullptr, {{"BallBg4", false}, {"CannonBg2", false}}},
        {20, nullptr, {{"BallBg4", true}, {"CannonBg2", true}, {"BallBg5", false}}},
        {0, nullptr, {{"BallBg2", false}, {"BallBg4", false}}},
        // A purchase spends: what was just affordable may not be any more, in the same frame.
        {25, [this] { Tap("BallBg3"); }, {{"BallBg2", true}, {"BallBg4", false}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stars);
        Prefs().SetInt("Stars", step.stars);
        Frames(1);
        if (step.act) step.act();
        for (const auto& [item, affordable] : step.affordable) {
            SCOPED_TRACE(item);
            ASSERT_EQ(Item(item).ChildCount(), 2u);
            EXPECT_EQ(PriceColorOf(item), affordable ? store.PriceColor : store.TooDearPriceColor);
        }
    }
    EXPECT_EQ(Key("Stars"), 10);
    for (const char* owned : {"BallBg1", "BallBg3"})
        EXPECT_EQ(CardColor(owned), store.OwnedCardColor);
    EXPECT_NE(CardColor("BallBg4"), store.OwnedCardColor);
}

TEST_F(ShopLooks, APurchaseAndAVideoUnlockEachBurstAndSoundOnTheEffectsChannel) {
    struct Case {
        const char* item;
        const char* burst;
        const char* sound;
    };
    for (const Case c : {Case{"BallBg2", "PurchaseBurst", "Purchase"},
                         Case{"BallBg11", "UnlockBurst", "VideoUnlock"}}) {
        SCOPED_TRACE(c.burst);
        Relaunch();
        Prefs().SetInt("Stars", 10);
        Ads().SetRewardedSeconds(1.0);
        OpenRealShop();
        const std::string item = c.item;
        if (item == "BallBg11") {
            InitAds();
            Tap("BallVideoBtn11");
            Tap("YesWatchVideo");
        }
        const Vec3 at = Get(item).GetComponent<RectTransform>()->WorldPosition();
        GetEngine().Audio().ClearEvents();
        if (item == "BallBg2") Tap(item);
        for (int frame = 0; frame < 300 && Key(item) != 1; ++frame) Frames(1);
        ASSERT_EQ(Key(item), 1);

        SceneObject* burst = Root(c.burst);
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->Parent(), nullptr);
        EXPECT_NEAR(burst->Position().x, at.x, 1e-3);
        EXPECT_NEAR(burst->Position().y, at.y, 1e-3);
        int sounded = 0;
        for (const SoundEvent& e : GetEngine().Audio().Events()) {
            if (e.clip != c.sound) continue;
            ++sounded;
            EXPECT_EQ(e.object, SoundManager::instance->effectSource.Get()->Path());
        }
        EXPECT_EQ(sounded, 1);
        // The game holds under the video until the player closes it; the burst plays after.
        if (item == "BallBg11") {
            Advance(0.7);
            EXPECT_NE(Root(c.burst), nullptr) << "held under the video";
            ASSERT_TRUE(Ads().CloseFullScreenAd());
            Frames(1);
        }
        Advance(0.7);
        EXPECT_EQ(Root(c.burst), nullptr) << "a short effect";
    }
}

TEST_F(ShopLooks, TheVideoQuestionShowsTheSkinItUnlocks) {
    OpenRealShop();
    struct Case {
        const char* tab;
        const char* video;
        const char* item;
    };
    for (const Case c : {Case{"BallTab", "BallVideoBtn12", "BallBg12"},
                         Case{"CannonTab", "CannorVideoBtn5", "CannonBg5"},
                         Case{"PaddleTab", "BarVideoBtn4", "BarBg4"},
                         Case{"BallTab", "BallVideoBtn10", "BallBg10"}}) {
        SCOPED_TRACE(c.video);
        Tap(c.tab);
        Tap(c.video);
        ASSERT_TRUE(Shown("VideoAdPopUp"));
        SceneObject* picture = RealStore().VideoSkinImage.Get();
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->ActiveInHierarchy());
        EXPECT_EQ(picture->GetComponent<Image>()->sprite,
                  Get(c.item).Child(0)->GetComponent<Image>()->sprite);
        Tap("NoWatchVideo");
        EXPECT_FALSE(Shown("VideoAdPopUp"));
    }
}

}  // namespace
}  // namespace pd

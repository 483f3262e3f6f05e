/*
 * Checks how the menu scene is wired rather than how it plays: the fixture starts the menu, then
 * the tests look objects up by name and inspect their children, components and click bindings. One
 * test walks the numbered shop items and the objects around them, the other compares buttons with
 * the handler names they carry. Both use a lookup that fails and throws on a missing object, so
 * the code after it may take the object as present.
 */
#include <string>

#include "menus/MenuScene.h"
#include "platform/render/Button.h"
#include "platform/render/Text.h"

namespace pd::test {
namespace {

// The menu's objects are found by name, and the shop's names are preference keys: a name
// spelt wrong in the scene is a purchase or a click that silently goes nowhere.
class MenuData : public MenuScene {
protected:
    void SetUp() override {
        MenuScene::SetUp();
        StartMenu();
    }
    // Records the failure with the name and then throws, because a fatal gtest assertion cannot
    // stand in a function that returns a reference. The throw ends the test body, so one missing
    // object hides the checks after it.
    SceneObject& Need(const std::string& name) {
        SceneObject* o = Anywhere(name);
        if (!o) {
            ADD_FAILURE() << "no object " << name;
            throw std::runtime_error(name);
        }
        return *o;
    }
};

TEST_F(MenuData, EveryShopItemHasItsSkinAndAPriceTagWithAPlainNumber) {
    struct Page {
        const char* prefix;
        int count;
    };
    for (const Page p : {Page{"BallBg", 12}, Page{"CannonBg", 5}, Page{"BarBg", 5}}) {
        for (int n = 1; n <= p.count; ++n) {
            // Items count from 1, so the ball page gives BallBg1 up to BallBg12.
            const std::string name = p.prefix + std::to_string(n);
            SCOPED_TRACE(name);
            SceneObject& item = Need(name);
            EXPECT_NE(item.GetComponent<Button>(), nullptr);
            ASSERT_GE(item.ChildCount(), 1u);
            EXPECT_NE(item.Child(0)->GetComponent<Image>(), nullptr);
            // The first skin of each page is owned from the first visit: no price to show.
            ASSERT_EQ(item.ChildCount(), n == 1 ? 1u : 2u);
            if (n == 1) continue;
            SceneObject* price = item.Child(1)->Child(0);
            ASSERT_NE(price, nullptr);
            const std::string text = price->GetComponent<Text>()->GetText();
            ASSERT_FALSE(text.empty());
            // stoi stops quietly at the first character that is no digit, so "50 x" would pass as
            // 50 without this check.
            EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
            EXPECT_GT(std::stoi(text), 0);
        }
    }
    for (const char* video :
         {"BallVideoBtn10", "BallVideoBtn11", "BallVideoBtn12", "CannorVideoBtn4",
          "CannorVideoBtn5", "BarVideoBtn4", "BarVideoBtn5"}) {
        EXPECT_NE(Need(video).GetComponent<Button>(), nullptr) << video;
    }
    for (const char* other : {"BallTab", "CannonTab", "PaddleTab", "VideoAdPopUp", "NoVideoAdPopUp",
                              "YesWatchVideo", "NoWatchVideo"}) {
        Need(other);
    }
    EXPECT_NE(Need("MainStarBox").Child(0)->GetComponent<Text>(), nullptr);
}

TEST_F(MenuData, EachButtonIsNamedLikeItsHandler) {
    for (const char* name :
         {"PlayBtn", "ShopBtn", "LeaderboardBtn", "PanalClose", "RateBtn", "VisitSite",
          "PrivacyBtn", "OKBtn", "PrivacyLinkAgreeBtn", "YesAgreed", "PrivacyLinkNoBtn",
          "YesButton", "NoButton", "Accept", "Decline", "ShowPrivacy", "PrivacyOkay"}) {
        SCOPED_TRACE(name);
        auto* button = Need(name).GetComponent<Button>();
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->onClick.size(), 1u);
        ASSERT_NE(button->onClick[0].method, nullptr);
        EXPECT_EQ(button->onClick[0].method->name, name);
    }
    // The one exception to the naming rule: this button is bound to the same PanalClose handler as
    // the other close button, so it stays out of the loop.
    auto* close = Need("LeaderboardPanalClose").GetComponent<Button>();
    ASSERT_EQ(close->onClick.size(), 1u);
    EXPECT_EQ(close->onClick[0].method->name, "PanalClose");
    ASSERT_EQ(Need("PlayBtn").GetComponent<Button>()->onClick[0].stringArg, "GamePlay");
}

}  // namespace
}  // namespace pd::test

/*
 * Starts the menu once, then gives the screen four sizes in turn and checks where its elements
 * land. Each name is resolved to a scene object and then to its rectangle on screen, which two
 * small geometry checks judge. Popups only have to fit the screen, while the elements of the main
 * page must also keep clear of one another.
 */
#include <string>
#include <vector>

#include "menus/MenuScene.h"
#include "platform/render/RectTransform.h"

namespace pd::test {
namespace {

using Rect = RectTransform::Rect;

// The half pixel of slack forgives rounding: on a screen 1080 wide a right edge at 1080.4 passes,
// one at 1080.6 does not.
bool Inside(const Rect& r, int w, int h) {
    const float slack = 0.5f;
    return r.x >= -slack && r.y >= -slack && r.x + r.w <= static_cast<float>(w) + slack &&
           r.y + r.h <= static_cast<float>(h) + slack;
}
// The comparisons are strict, so boxes that only share an edge, such as x 0 to 100 and x 100 to
// 200, do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Phones come tall and narrow or short and wide; the menu and every panel must fit them all.
class MenuLayout : public MenuScene {
protected:
    Rect RectOf(SceneObject* o) {
        auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
        if (!rt) {
            ADD_FAILURE() << "no UI element " << (o ? o->Path() : "(none)");
            return {};
        }
        return rt->ScreenRect();
    }
    // A popup's box, the part that has to stay on screen (its backdrop fills the screen anyway).
    SceneObject* BoxOf(const std::string& popup) {
        // A popup without a "Box" child falls back to "Dialog"; a null from here is reported as a
        // failure by RectOf.
        SceneObject* p = Anywhere(popup);
        if (!p) return nullptr;
        if (SceneObject* box = p->FindChild("Box")) return box;
        return p->FindChild("Dialog");
    }
};

TEST_F(MenuLayout, EveryPanelFitsAndTheMenuButtonsKeepApart) {
    struct Screen {
        int w, h;
    };
    StartMenu();
    for (const Screen s :
         {Screen{1080, 1920}, Screen{1080, 2340}, Screen{1536, 2048}, Screen{720, 1280}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        GetEngine().SetScreenSize(s.w, s.h);
        for (const char* popup : {"ShopPanel", "LeaderboardPanel", "PrivacyBox", "ConsentPanel",
                                  "PrivacyPanel", "AgreePolicyPopup"}) {
            EXPECT_TRUE(Inside(RectOf(BoxOf(popup)), s.w, s.h)) << popup;
        }
        EXPECT_TRUE(Inside(RectOf(Anywhere("ExitPopBg")), s.w, s.h));

        std::vector<std::pair<std::string, Rect>> page;
        for (const char* name : {"Title", "BestBox", "StarTotal", "PlayBtn", "ShopBtn",
                                 "LeaderboardBtn", "RateBtn", "VisitSite", "PrivacyBtn"}) {
            page.emplace_back(name, RectOf(Anywhere(name)));
        }
        page.emplace_back("leaderboard buttons",
                          RectOf(LeaderBoardController::Instance->leaderBoredMainObject.Get()));
        for (size_t i = 0; i < page.size(); ++i) {
            EXPECT_TRUE(Inside(page[i].second, s.w, s.h)) << page[i].first;
            // Starting at i + 1 takes each pair once: ten entries make 45 pairs per screen.
            for (size_t j = i + 1; j < page.size(); ++j) {
                EXPECT_FALSE(Overlap(page[i].second, page[j].second))
                    << page[i].first << " and " << page[j].first;
            }
        }
    }
}

}  // namespace
}  // namespace pd::test

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/RectTransform.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/Ui.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

// One view drawn by the software renderer into a surface of its own.
struct Output {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;

    Output(Engine& engine, int w, int h, bool changesOnly, std::filesystem::path assets = {}) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!sdl) return;
        renderer = std::make_unique<SdlRenderer>(sdl, assets.empty() ? engine.AssetDir() : assets);
        renderer->SetDrawChangesOnly(changesOnly);
    }
    ~Output() {
        if (screen) SDL_FreeSurface(screen);
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    void Draw(Engine& engine) {
        // What the app does before each frame: whatever was there must not show through.
        SDL_SetRenderDrawColor(sdl, 255, 0, 255, 255);
        SDL_RenderClear(sdl);
        renderer->Render(engine);
        SDL_RenderFlush(sdl);
    }
    // Draws, then presents as the window does: a held frame is not presented, and the screen
    // keeps what it showed.
    SDL_Surface* DrawAndShow(Engine& engine) {
        Draw(engine);
        if (!screen || !renderer->Held()) {
            if (screen) SDL_FreeSurface(screen);
            screen = SDL_DuplicateSurface(surface);
        }
        return screen;
    }
    SDL_Surface* screen = nullptr;
};

// How far apart two drawn frames are: the pixels that differ, and the largest difference in
// any channel.
struct Difference {
    int pixels = 0;
    int most = 0;
};
Difference Compare(const SDL_Surface* a, const SDL_Surface* b) {
    Difference d;
    for (int y = 0; y < a->h; ++y) {
        const auto* ra =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
        const auto* rb =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
        for (int x = 0; x < a->w; ++x) {
            if (ra[x] == rb[x]) continue;
            ++d.pixels;
            for (int shift = 0; shift < 24; shift += 8) {
                const int ca = static_cast<int>((ra[x] >> shift) & 0xFF);
                const int cb = static_cast<int>((rb[x] >> shift) & 0xFF);
                d.most = std::max(d.most, std::abs(ca - cb));
            }
        }
    }
    return d;
}

// The same engine drawn twice each frame: whole, and only where it changed since the last.
class ChangesOnlyTest : public test::EngineFixture {
protected:
    void Start(int w, int h) {
        GetEngine().SetScreenSize(w, h);
        whole_ = std::make_unique<Output>(GetEngine(), w, h, false);
        changed_ = std::make_unique<Output>(GetEngine(), w, h, true);
        ASSERT_TRUE(whole_->renderer && changed_->renderer) << SDL_GetError();
    }
    void TearDown() override {
        whole_.reset();
        changed_.reset();
        EngineFixture::TearDown();
    }
    Difference DrawBoth() {
        whole_->Draw(GetEngine());
        changed_->Draw(GetEngine());
        return Compare(whole_->surface, changed_->surface);
    }

    std::unique_ptr<Output> whole_, changed_;
};

constexpr const char* kScene = R"({"scene": "T", "objects": [
  {"name": "Main Camera", "tag": "MainCamera",
   "components": {"Camera": {"orthographicSize": 5, "background": "#102030"}}},
  {"name": "Back", "position": [0, 1], "scale": [20, 12, 1],
   "components": {"Sprite": {"sprite": "UI/White", "color": [0.2, 0.6, 0.3, 1], "order": 1}}},
  {"name": "Ball", "position": [-1, 2], "scale": [1.5, 1.5, 1],
   "components": {"Sprite": {"sprite": "UI/ButtonRound", "order": 2}}},
  {"name": "Sign", "position": [0.5, -1], "scale": [0.8, 0.8, 1],
   "components": {"Sprite": {"sprite": "UI/IconStar", "overUi": true}}},
  {"name": "UI", "components": {"Canvas": {}}, "children": [
    {"name": "Shield", "components": {"RectTransform": {"position": [66, 273], "size": [960, 960]},
       "Image": {"sprite": "UI/White", "color": "#c08040"}}},
    {"name": "Dim", "components": {"RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1],
       "size": [0, 0]}, "Image": {"sprite": "UI/White", "color": [0, 0, 0, 0.5]}}},
    {"name": "Card", "components": {"RectTransform": {"position": [-200, 300], "size": [500, 400]},
       "Image": {"sprite": "UI/Panel", "color": "#6a70c8"}}},
    {"name": "Gauge", "components": {"RectTransform": {"position": [250, -300], "size": [300, 300]},
       "Image": {"sprite": "UI/ButtonRound", "fillMethod": "radial", "fillAmount": 0.6}}},
    {"name": "Bar", "components": {"RectTransform": {"position": [0, -650], "size": [700, 80]},
       "Image": {"color": [1, 0.5, 0, 0.7], "fillMethod": "horizontal", "fillAmount": 0.5}}},
    {"name": "Label", "components": {"RectTransform": {"position": [0, 600], "size": [600, 150]},
       "Text": {"text": "12", "fontSize": 110, "outline": true}}},
    {"name": "Btn", "components": {"RectTransform": {"position": [-250, -250], "size": [300, 300],
       "drawOverChildren": true}, "Image": {"sprite": "UI/Button"}, "Button": {}},
     "children": [{"name": "Icon", "components": {"RectTransform": {"position": [60, 60],
       "size": [320, 320]}, "Image": {"sprite": "UI/IconShop"}}}]}]}]})";

template <typename T>
T& Comp(SceneObject& o) {
    return *o.GetComponent<T>();
}

TEST_F(ChangesOnlyTest, EveryFrameMatchesTheWholeRedrawAsTheSceneChanges) {
    Start(270, 480);
    LoadSceneJson(kScene);
    SceneObject& card = Get("Card");
    SceneObject& shield = Get("Shield");
    shield.SetActive(false);
    const struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"nothing", [] {}},
        {"a sprite moves",
         [this] {
             Get("Ball").SetPosition({0.3f, 1.4f, 0});
         }},
        {"a text changes in its own texture", [this] { Comp<Text>(Get("Label")).SetText("34"); }},
        {"an image is tinted",
         [this] {
             Comp<Image>(Get("Card")).color = {1, 0, 0, 0.8f};
         }},
        {"an image goes", [&] { card.SetActive(false); }},
        {"and comes back", [&] { card.SetActive(true); }},
        {"fills change",
         [this] {
             Comp<Image>(Get("Gauge")).fillAmount = 0.35f;
             Comp<Image>(Get("Bar")).fillAmount = 0.8f;
         }},
        {"two sprites swap order", [this] { Comp<Sprite>(Get("Back")).order = 3; }},
        {"a sprite leaves the top of the UI", [this] { Comp<Sprite>(Get("Sign")).overUi = false; }},
        {"a child is drawn over its button",
         [this] { Comp<RectTransform>(Get("Btn")).drawOverChildren = false; }},
        {"a button grows",
         [this] {
             Get("Btn").SetLocalScale({1.3f, 1.3f, 1});
         }},
        {"the background changes",
         [this] {
             Camera::Main(GetScene())->background = {0.5f, 0.1f, 0.1f, 1};
         }},
        // Only part of a fill lies where the sprite was and is: the fill is drawn clipped.
        {"a sprite crosses the edge of a radial fill",
         [this] {
             Get("Sign").SetPosition({2.06f, -1.56f, 0});
         }},
        {"and the middle of a bar",
         [this] {
             Get("Sign").SetPosition({0, -3.4f, 0});
         }},
        {"an opaque panel comes over a sprite", [&] { shield.SetActive(true); }},
        {"which moves under it",
         [this] {
             Get("Ball").SetPosition({0.5f, 1.5f, 0});
         }},
        {"the panel goes", [&] { shield.SetActive(false); }},
        {"a sprite moves off the view",
         [this] {
             Get("Ball").SetPosition({9, 2, 0});
         }},
    };
    for (const Step& step : steps) {
        step.change();
        // A few frames each: scaled copies are made once a size has held for some.
        for (int frame = 0; frame < 5; ++frame) {
            const Difference d = DrawBoth();
            EXPECT_EQ(d.pixels, 0) << step.what << ", frame " << frame << ": up to " << d.most;
        }
    }
}

// A new scene's first frame makes every copy it draws at once. Where it may, the screen keeps
// the last frame meanwhile (nothing is presented), then shows the new scene as it looks once
// settled; where it may not, it draws that at once.
TEST_F(ChangesOnlyTest, ANewSceneShowsTheLastFrameUntilItsCopiesAreInThenLooksSettled) {
    // At the size the art was baked for: on a smaller screen, a picture held small and drawn
    // larger waits for a copy read from its file, which no change reads at once.
    Start(1080, 1920);
    Output held(GetEngine(), 1080, 1920, true);
    ASSERT_TRUE(held.renderer);
    held.renderer->SetHoldNewScenes(true);
    LoadSceneJson(R"({"scene": "Before", "objects": [
      {"name": "Main Camera", "tag": "MainCamera",
       "components": {"Camera": {"orthographicSize": 5, "background": "#405060"}}},
      {"name": "Ball", "position": [1, -1], "scale": [2.5, 2.5, 1],
       "components": {"Sprite": {"sprite": "UI/ButtonRound", "color": [1, 0.8, 0.6, 1]}}}]})");
    for (int i = 0; i < 5; ++i) held.DrawAndShow(GetEngine());
    EXPECT_FALSE(held.renderer->Held());
    SDL_Surface* before = SDL_DuplicateSurface(held.screen);
    ASSERT_NE(before, nullptr);

    LoadSceneJson(kScene);
    whole_->Draw(GetEngine());  // no kept frame to show: the copies are made in this frame
    SDL_Surface* first = SDL_DuplicateSurface(whole_->surface);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 5; ++i) whole_->Draw(GetEngine());
    Difference d = Compare(first, whole_->surface);
    EXPECT_EQ(d.pixels, 0) << "the first frame against the settled one: up to " << d.most;

    int heldFrames = 0;
    for (; heldFrames < 20; ++heldFrames) {
        held.DrawAndShow(GetEngine());
        if (!held.renderer->Held()) break;
        d = Compare(before, held.screen);
        EXPECT_EQ(d.pixels, 0) << "held frame " << heldFrames << ": up to " << d.most;
    }
    EXPECT_GE(heldFrames, 1);
    EXPECT_LT(heldFrames, 20);
    for (int frame = 0; frame < 5; ++frame) {
        if (frame > 0) held.DrawAndShow(GetEngine());
        d = Compare(whole_->surface, held.screen);
        EXPECT_EQ(d.pixels, 0) << "shown frame " << frame << ": up to " << d.most;
    }
    SDL_FreeSurface(first);
    SDL_FreeSurface(before);
}

// Copies with the tint baked in replace tinted copies once a tint has held: the picture must
// not visibly change when they do, translucent or opaque, tinted or only faded.
TEST_F(ChangesOnlyTest, BakedTintsLookLikeTintsAppliedAsDrawn) {
    Start(270, 480);
    // A scene's first frame makes its copies at once: the pictures come after it.
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "Main Camera", "tag": "MainCamera",
       "components": {"Camera": {"background": "#204060"}}}]})");
    whole_->Draw(GetEngine());
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera",
       "components": {"Camera": {"background": "#204060"}}},
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Under", "components": {"RectTransform": {"size": [1080, 1920]},
           "Image": {"sprite": "UI/Panel"}}},
        {"name": "Tinted", "components": {"RectTransform": {"position": [-200, 400],
           "size": [400, 400]}, "Image": {"sprite": "UI/White", "color": "#6a70c8"}}},
        {"name": "Faded", "components": {"RectTransform": {"position": [200, 400],
           "size": [400, 400]}, "Image": {"sprite": "UI/White", "color": "#ffffffd0"}}},
        {"name": "Both", "components": {"RectTransform": {"position": [-200, -400],
           "size": [400, 400]}, "Image": {"sprite": "UI/White", "color": "#30d08080"}}},
        {"name": "Round", "components": {"RectTransform": {"position": [200, -400],
           "size": [400, 400]}, "Image": {"sprite": "UI/ButtonRound", "color": "#ff4f8bc0"}}}]}]})");
    whole_->Draw(GetEngine());  // drawn from the file's own texture, tinted as it is drawn
    SDL_Surface* first = SDL_DuplicateSurface(whole_->surface);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 5; ++i) whole_->Draw(GetEngine());
    for (const char* name : {"Tinted", "Faded", "Both", "Round"}) {
        const auto r = Get(name).GetComponent<RectTransform>()->ScreenRect();
        const auto at = [&](const SDL_Surface* s) {
            const int x = static_cast<int>(r.x + r.w / 2);
            const int y = 480 - 1 - static_cast<int>(r.y + r.h / 2);
            return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                   y * s->pitch)[x];
        };
        const Uint32 a = at(first), b = at(whole_->surface);
        for (int shift = 0; shift < 24; shift += 8) {
            EXPECT_NEAR(static_cast<int>((a >> shift) & 0xFF),
                        static_cast<int>((b >> shift) & 0xFF), 2)
                << name << std::hex << ": " << a << " then " << b;
        }
    }
    SDL_FreeSurface(first);
}

// A panel with round corners is copied in pieces, its opaque middle without blending: the
// pieces together must give the pixels that one blended copy gives, at its own size and scaled.
TEST_F(ChangesOnlyTest, PanelsCopiedInPiecesLookLikeOneBlendedCopy) {
    test::TempDir assets;
    std::filesystem::create_directories(assets.Path() / "sprites" / "Test");
    // 64 x 48, opaque but for round corners of 10 pixels and a half-transparent edge of 2.
    SDL_Surface* round = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(round, nullptr);
    for (int y = 0; y < 48; ++y) {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(round->pixels) + y * round->pitch);
        for (int x = 0; x < 64; ++x) {
            const int dx = std::min(x, 63 - x), dy = std::min(y, 47 - y);
            const int cx = 10 - std::min(dx, 10), cy = 10 - std::min(dy, 10);
            Uint32 a = std::min(dx, dy) < 2 ? 128 : 255;
            if (cx * cx + cy * cy > 100) a = 0;
            row[x] = (a << 24) | (Uint32(x * 4) << 16) | (Uint32(y * 5) << 8) | 0x80;
        }
    }
    ASSERT_EQ(IMG_SavePNG(round, (assets.Path() / "sprites/Test/Round.png").c_str()), 0);
    GetEngine().SetScreenSize(270, 480);
    Output pieces(GetEngine(), 270, 480, false, assets.Path());
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera",
       "components": {"Camera": {"background": "#336699"}}},
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Native", "components": {"RectTransform": {"position": [-200, 400],
           "size": [256, 192]}, "Image": {"sprite": "Test/Round"}}},
        {"name": "Scaled", "components": {"RectTransform": {"position": [100, -300],
           "size": [600, 500]}, "Image": {"sprite": "Test/Round"}}}]}]})");
    for (int i = 0; i < 5; ++i) pieces.Draw(GetEngine());  // past the frames copies wait for

    // What SDL draws of each, blended whole: the scaled one from a copy stretched the same way.
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, 270, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(whole);
    ASSERT_NE(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0x33, 0x66, 0x99, 255);
    SDL_RenderClear(sdl);
    for (const char* name : {"Native", "Scaled"}) {
        const auto r = Get(name).GetComponent<RectTransform>()->ScreenRect();
        const SDL_Rect dst{static_cast<int>(std::lround(r.x)),
                           static_cast<int>(std::lround(480 - r.y - r.h)),
                           static_cast<int>(std::lround(r.w)), static_cast<int>(std::lround(r.h))};
        SDL_Surface* drawn =
            SDL_CreateRGBSurfaceWithFormat(0, dst.w, dst.h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_EQ(SDL_SoftStretchLinear(round, nullptr, drawn, nullptr), 0);
        SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl, drawn);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(sdl, tex, nullptr, &dst);
        SDL_RenderFlush(sdl);
        SDL_DestroyTexture(tex);
        SDL_FreeSurface(drawn);
    }
    const Difference d = Compare(whole, pieces.surface);
    EXPECT_EQ(d.pixels, 0) << "up to " << d.most;
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(whole);
    SDL_FreeSurface(round);
}

// A popup over a sprite: tinted, faded and plain pictures, on a button; the dimming under it is
// a large fill. Its first shown frame must look as it does once settled, not drawn scaled as it
// goes (at fractional places that is a pixel off at its edges).
constexpr const char* kPopupScene = R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera",
       "components": {"Camera": {"orthographicSize": 5, "background": "#405060"}}},
      {"name": "Ball", "position": [1, -1], "scale": [2.5, 2.5, 1],
       "components": {"Sprite": {"sprite": "UI/ButtonRound"}}},
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Popup", "components": {"RectTransform": {"anchorMin": [0, 0],
           "anchorMax": [1, 1], "size": [0, 0]}}, "children": [
          {"name": "Dim", "components": {"RectTransform": {"anchorMin": [0, 0],
             "anchorMax": [1, 1], "size": [0, 0]}, "Image": {"color": "#000000b0"}}},
          {"name": "Card", "components": {"RectTransform": {"position": [13.3, 171.7],
             "size": [820, 640]}, "Image": {"sprite": "UI/Panel",
             "color": [0.08, 0.1, 0.22, 0.9]}}, "children": [
            {"name": "Ok", "components": {"RectTransform": {"position": [0.4, -150.3],
               "size": [420, 150]}, "Image": {"sprite": "UI/Button", "color": "#ff8a3d"},
               "Button": {}}},
            {"name": "Icon", "components": {"RectTransform": {"position": [-0.3, 120.6],
               "size": [140, 140]}, "Image": {"sprite": "UI/IconTrophy"}}},
            {"name": "Faded", "components": {"RectTransform": {"position": [200.2, 120.6],
               "size": [140, 100]}, "Image": {"sprite": "UI/Button", "color": "#ffffffc0"}}}]}]}]}]})";

// Hidden for a while, the popup has its copies made ahead; shown two frames after its scene
// began, there was no time for that, and the frame that shows it makes them.
TEST_F(ChangesOnlyTest, APopupsFirstShownFrameLooksSettled) {
    for (const bool longHidden : {true, false}) {
        SCOPED_TRACE(longHidden ? "hidden for a while" : "shown at once");
        GetEngine().SetScreenSize(540, 960);
        Output out(GetEngine(), 540, 960, true);
        ASSERT_TRUE(out.renderer) << SDL_GetError();
        LoadSceneJson(kPopupScene);
        SceneObject& popup = Get("Popup");
        popup.SetActive(false);
        // Long enough for the hidden pictures to be read on the worker and their copies made.
        for (int i = 0; longHidden && (i < 60 || out.renderer->InBackground() > 0); ++i) {
            ASSERT_LT(i, 5000) << "the hidden pictures were never read";
            if (out.renderer->InBackground() > 0) SDL_Delay(1);
            out.Draw(GetEngine());
        }
        for (int i = 0; i < (longHidden ? 100 : 2); ++i) out.Draw(GetEngine());
        popup.SetActive(true);
        out.Draw(GetEngine());
        SDL_Surface* first = SDL_DuplicateSurface(out.surface);
        ASSERT_NE(first, nullptr);
        for (int i = 0; i < 5; ++i) out.Draw(GetEngine());
        const Difference d = Compare(first, out.surface);
        EXPECT_EQ(d.pixels, 0) << "up to " << d.most;
        SDL_FreeSurface(first);
    }
}

// A large translucent fill is drawn as copies of a strip of its colour: over the whole of an
// odd-sized view, the last strip cut short, it must blend as a fill does.
TEST_F(ChangesOnlyTest, LargeTranslucentFillsBlendAsAFillDoes) {
    GetEngine().SetScreenSize(270, 481);
    Output out(GetEngine(), 270, 481, true);
    ASSERT_TRUE(out.renderer) << SDL_GetError();
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera",
       "components": {"Camera": {"background": "#c08040"}}},
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Dim", "components": {"RectTransform": {"anchorMin": [0, 0],
           "anchorMax": [1, 1], "size": [0, 0]}, "Image": {"color": "#2040a0b0"}}}]}]})");
    out.Draw(GetEngine());
    const auto blend = [](int under, int over) {
        return (over * 0xb0 + under * (255 - 0xb0)) / 255;
    };
    const int want[3] = {blend(0x40, 0xa0), blend(0x80, 0x40), blend(0xc0, 0x20)};  // b, g, r
    int off = 0;
    for (int y = 0; y < out.surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(out.surface->pixels) + y * out.surface->pitch);
        for (int x = 0; x < out.surface->w; ++x) {
            for (int c = 0; c < 3; ++c) {
                off += std::abs(static_cast<int>((row[x] >> (8 * c)) & 0xFF) - want[c]) > 1;
            }
        }
    }
    EXPECT_EQ(off, 0);
}

// The menu under the open shop, its fireworks and pulsing button moving behind the panel, on
// each tab: the frame whose cost this saves most.
TEST_F(ChangesOnlyTest, TheMenuUnderTheShopMatchesTheWholeRedraw) {
    Prefs().SetInt("Agreed", 1);  // no first-start popups over the shop
    Prefs().SetInt("ConsentSet", 1);
    Prefs().SetInt("LoggedInToLeaderBoard", 1);
    Start(540, 960);
    LoadScene("MainMenu");
    const auto drawFor = [&](const std::string& stage, int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            Frames(1);
            const Difference d = DrawBoth();
            ASSERT_EQ(d.pixels, 0) << stage << ", frame " << frame << ": up to " << d.most;
        }
    };
    // Each renderer reads the hidden pictures on its own worker and then makes their copies
    // ahead, one at a time: the shop's first frame is compared once both have them all.
    for (int i = 0; whole_->renderer->InBackground() + changed_->renderer->InBackground() > 0;
         ++i) {
        ASSERT_LT(i, 5000) << "the hidden pictures were never read";
        SDL_Delay(1);
        drawFor("menu", 1);
    }
    drawFor("menu", 400);  // fireworks go off meanwhile
    for (const char* button : {"ShopBtn", "BallTab", "CannonTab", "PaddleTab"}) {
        const Vec2 at = Get(button).GetComponent<RectTransform>()->ScreenRect().Center();
        Tap(at.x, at.y);
        drawFor(button, 90);
    }
}

// Counts the clicks of the buttons that call it.
class ClickCount : public Component {
public:
    int clicks = 0;
    void Hit() { ++clicks; }
    static void Describe(ComponentSchema<ClickCount>& s) { s.Method("Hit", &ClickCount::Hit); }
};

// The window's presenter: a held frame leaves the screen as it was.
struct Screen : Presenter {
    Screen(Output& o, Engine& e) : output(o), engine(e) {}
    void Present() override { output.DrawAndShow(engine); }
    bool ShowsEarlierFrame() const override { return output.renderer->Held(); }
    Output& output;
    Engine& engine;
};

// While the screen still shows the old scene, a finger that lands is aimed at that picture:
// it must not press what the new scene has in the same place, however long it stays down.
// One that lands once the new scene shows does.
TEST_F(ChangesOnlyTest, TouchesBegunBeforeTheNewSceneShowsDoNotReachIt) {
    Start(1080, 1920);
    Output out(GetEngine(), 1080, 1920, true);
    ASSERT_TRUE(out.renderer);
    out.renderer->SetHoldNewScenes(true);
    GetEngine().Registry().Register<ClickCount>("ClickCount");
    const auto scene = [](const std::string& name, const std::string& sprite) {
        return R"({"scene": ")" + name + R"(", "objects": [
          {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
          {"name": "Back", "scale": [5, 5, 1], "components": {"Sprite": {"sprite": ")" +
               sprite + R"("}}},
          {"name": "Counter", "components": {"ClickCount": {}}},
          {"name": "UI", "components": {"Canvas": {}}, "children": [
            {"name": "Target", "components": {
              "RectTransform": {"position": [0, 0], "size": [400, 200]},
              "Image": {"sprite": "UI/Button"},
              "Button": {"onClick": [
                {"target": "Counter", "component": "ClickCount", "method": "Hit"}]}}}]}]})";
    };
    LoadSceneJson(scene("Before", "UI/ButtonRound"));
    Screen screen(out, GetEngine());
    GetEngine().SetPresenter(&screen);
    Frames(5);
    ASSERT_FALSE(out.renderer->Held());

    // Fingers as SDL delivers them to a window of the view's size.
    SdlInput device(GetEngine().GetInput());
    device.SetView(GameView::Fit(1080, 1920, 1080, 1920));
    const auto finger = [&](Uint32 type, SDL_FingerID id) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = 0.5f;  // the button's centre
        e.tfinger.y = 0.5f;
        device.Handle(e);
    };
    const auto clicks = [&] { return Get("Counter").GetComponent<ClickCount>()->clicks; };

    ASSERT_TRUE(GetScene().LoadSceneFromJson(scene("After", "UI/Panel"), "inline.json"));
    Frames(1);  // loads at its end; nothing of the new scene is shown yet
    finger(SDL_FINGERDOWN, 1);
    Frames(1);
    ASSERT_TRUE(out.renderer->Held()) << "the new scene's pictures were made at once";
    finger(SDL_FINGERUP, 1);  // a tap, wholly before the new scene shows
    finger(SDL_FINGERDOWN, 2);
    int frames = 0;
    for (; out.renderer->Held() && frames < 20; ++frames) Frames(1);
    ASSERT_LT(frames, 20);
    Frames(2);
    finger(SDL_FINGERUP, 2);  // lifted over the new scene's button
    Frames(2);
    EXPECT_EQ(clicks(), 0);

    finger(SDL_FINGERDOWN, 3);
    Frames(1);
    finger(SDL_FINGERUP, 3);
    Frames(1);
    EXPECT_EQ(clicks(), 1) << "a tap on the new scene as shown";
    GetEngine().SetPresenter(nullptr);
}

}  // namespace
}  // namespace pd

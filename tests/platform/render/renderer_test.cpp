#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/Ui.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

struct Rgb {
    int r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
    friend std::ostream& operator<<(std::ostream& o, Rgb c) {
        return o << "(" << c.r << "," << c.g << "," << c.b << ")";
    }
};

// A small 9:16 view drawn by the software renderer into a surface, as headless runs do.
class RendererTest : public test::EngineFixture {
protected:
    static constexpr int kW = 270, kH = 480;

    void SetUp() override {
        EngineFixture::SetUp();
        GetEngine().SetScreenSize(kW, kH);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(sdl_, nullptr) << SDL_GetError();
        renderer_ = std::make_unique<SdlRenderer>(sdl_, GetEngine().AssetDir());
    }
    void TearDown() override {
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
        EngineFixture::TearDown();
    }

    void Draw(int frames = 1) {
        for (int i = 0; i < frames; ++i) renderer_->Render(GetEngine());
        SDL_RenderFlush(sdl_);
    }
    // y counts from the bottom, as screen points do.
    Rgb PixelAt(float x, float y) const {
        const int px = static_cast<int>(x), py = kH - 1 - static_cast<int>(y);
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + py * surface_->pitch;
        const Uint32 p = reinterpret_cast<const Uint32*>(row)[px];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }
    Vec3 ScreenOf(const std::string& name) {
        return Camera::Main(GetScene())->WorldToScreen(Get(name).Position());
    }
    Vec2 UiPoint(const std::string& name, float fx, float fy) {
        const auto r = Get(name).GetComponent<RectTransform>()->ScreenRect();
        return {r.x + r.w * fx, r.y + r.h * fy};
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

// UI/White is 8 opaque pixels a side: at scale 16 it covers one world unit.
constexpr const char* kWorld = R"({"scene": "T", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [1, 0, -10],
   "components": {"Camera": {"orthographicSize": 5, "background": "#102030"}}},
  {"name": "Red", "position": [2, 3], "scale": [16, 16, 1],
   "components": {"Sprite": {"sprite": "UI/White", "color": [1, 0, 0, 1], "order": 2}}},
  {"name": "Green", "position": [2.5, 3], "scale": [16, 16, 1],
   "components": {"Sprite": {"sprite": "UI/White", "color": [0, 1, 0, 1], "order": 1}}},
  {"name": "Ghost", "position": [-1, -2], "scale": [16, 16, 1],
   "components": {"Sprite": {"sprite": "UI/White", "color": [1, 0, 0, 0.5]}}},
  {"name": "Gone", "position": [2, 3], "scale": [32, 32, 1], "active": false,
   "components": {"Sprite": {"sprite": "UI/White", "color": [1, 1, 0, 1], "order": 9}}}]})";

TEST_F(RendererTest, SpritesLandWhereTheCameraSeesThemInOrderAndTinted) {
    LoadSceneJson(kWorld);
    Draw();
    const Rgb background{0x10, 0x20, 0x30};
    EXPECT_EQ(PixelAt(2, 2), background);
    const Vec3 red = ScreenOf("Red");
    EXPECT_EQ(PixelAt(red.x, red.y), (Rgb{255, 0, 0}));  // above the green by order
    // One world unit is 48 pixels here: the green shows only right of the red's edge.
    EXPECT_EQ(PixelAt(red.x + 30, red.y), (Rgb{0, 255, 0}));
    EXPECT_EQ(PixelAt(red.x + 50, red.y), background);
    EXPECT_EQ(PixelAt(red.x, red.y + 30), background);
    const Vec3 ghost = ScreenOf("Ghost");
    const Rgb half = PixelAt(ghost.x, ghost.y);  // half red over the background
    EXPECT_NEAR(half.r, (255 + 0x10) / 2, 2);
    EXPECT_NEAR(half.b, 0x30 / 2, 2);
}

TEST_F(RendererTest, FlipXDrawsTheMirrorImage) {
    // A sprite of our own, red on the left and blue on the right.
    test::TempDir assets;
    std::filesystem::create_directories(assets.Path() / "sprites" / "Test");
    SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect left{0, 0, 8, 8}, right{8, 0, 8, 8};
    SDL_FillRect(half, &left, 0xFFFF0000u);
    SDL_FillRect(half, &right, 0xFF0000FFu);
    ASSERT_EQ(IMG_SavePNG(half, (assets.Path() / "sprites" / "Test" / "Half.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(half, (assets.Path() / "sprites" / "Test" / "Other.png").c_str()), 0);
    SDL_FreeSurface(half);
    renderer_ = std::make_unique<SdlRenderer>(sdl_, assets.Path());

    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
      {"name": "Plain", "position": [0, 2], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/Half"}}},
      {"name": "Flipped", "position": [0, -2], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/Half", "flipX": true}}},
      {"name": "Negative", "position": [0, 0], "scale": [-16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/Half"}}},
      {"name": "Only mirrored", "position": [0, -4], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/Other", "flipX": true}}}]})");
    Draw(5);  // past the frames in which scaled copies are made
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    struct Case {
        const char* name;
        Rgb left, right;
    } cases[] = {{"Plain", red, blue},
                 {"Flipped", blue, red},
                 {"Negative", blue, red},
                 {"Only mirrored", blue, red}};
    for (const auto& c : cases) {
        const Vec3 at = ScreenOf(c.name);
        EXPECT_EQ(PixelAt(at.x - 20, at.y), c.left) << c.name;
        EXPECT_EQ(PixelAt(at.x + 20, at.y), c.right) << c.name;
    }
}

// Writes a sprite (16 x 8 unless told), its left half one colour and its right half another;
// with `opaque` it is stored without alpha, as a whole-pixel background is.
void WriteHalves(const std::filesystem::path& file, Uint32 left, Uint32 right, bool opaque,
                 int w = 16, int h = 8) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect l{0, 0, w / 2, h}, r{w / 2, 0, w - w / 2, h};
    SDL_FillRect(argb, &l, left);
    SDL_FillRect(argb, &r, right);
    SDL_Surface* out = opaque ? SDL_ConvertSurfaceFormat(argb, SDL_PIXELFORMAT_RGB24, 0) : argb;
    ASSERT_EQ(IMG_SavePNG(out, file.string().c_str()), 0);
    if (out != argb) SDL_FreeSurface(out);
    SDL_FreeSurface(argb);
}

TEST_F(RendererTest, SpritesFirstDrawnTogetherAreEachReadOnceAndKeepTheirOwnPixels) {
    test::TempDir assets;
    const auto dir = assets.Path() / "sprites" / "Test";
    WriteHalves(dir / "A.png", 0xFFFF0000u, 0xFF0000FFu, false);
    WriteHalves(dir / "B.png", 0xFFFF8000u, 0xFF0080FFu, true);
    WriteHalves(dir / "C.png", 0xFF00FF00u, 0xFF00FF00u, false);
    WriteHalves(dir / "D.png", 0xFFC800C8u, 0xFF0A141Eu, true);
    WriteHalves(dir / "E.png", 0xFF00C864u, 0xFF00C864u, false);
    renderer_ = std::make_unique<SdlRenderer>(sdl_, assets.Path());

    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
      {"name": "A", "position": [-1.4, 4], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/A"}}},
      {"name": "A flipped", "position": [1.4, 4], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/A", "flipX": true}}},
      {"name": "B", "position": [-1.4, 2], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/B"}}},
      {"name": "B mirrored", "position": [1.4, 2], "scale": [-16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/B"}}},
      {"name": "C", "position": [-1.4, 0], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/C"}}},
      {"name": "D", "position": [1.4, 0], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "Test/D"}}},
      {"name": "Lost", "position": [-1.4, -2],
       "components": {"Sprite": {"sprite": "Test/Lost"}}},
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Panel", "components": {"RectTransform": {"anchorMin": [0, 0],
           "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 200]},
           "Image": {"sprite": "Test/E"}}}]}]})");
    Draw();
    // Plain and mirrored copies are textures of their own, and the missing one is looked for
    // once: eight in all, every one of them in the first frame.
    EXPECT_EQ(renderer_->TextureLoads(), 8);
    EXPECT_EQ(LogCount("missing sprite \"Test/Lost\""), 1);
    Draw(5);
    EXPECT_EQ(renderer_->TextureLoads(), 8);

    const Rgb red{255, 0, 0}, blue{0, 0, 255}, orange{255, 128, 0}, sky{0, 128, 255};
    struct Case {
        const char* name;
        Rgb left, right;
    } cases[] = {{"A", red, blue},
                 {"A flipped", blue, red},
                 {"B", orange, sky},
                 {"B mirrored", sky, orange},
                 {"C", {0, 255, 0}, {0, 255, 0}},
                 {"D", {200, 0, 200}, {10, 20, 30}}};
    for (const auto& c : cases) {
        const Vec3 at = ScreenOf(c.name);
        EXPECT_EQ(PixelAt(at.x - 20, at.y), c.left) << c.name;
        EXPECT_EQ(PixelAt(at.x + 20, at.y), c.right) << c.name;
    }
    const Vec2 panel = UiPoint("Panel", 0.5f, 0.5f);
    EXPECT_EQ(PixelAt(panel.x, panel.y), (Rgb{0, 200, 100}));
}

// Draws until the sizes have settled (copies are asked for after a few frames) and the
// worker has handed back everything, and a frame more.
void Settle(SdlRenderer& renderer, Engine& engine) {
    for (int i = 0; i < 5; ++i) renderer.Render(engine);
    for (int i = 0; i < 1000 && renderer.InBackground() > 0; ++i) {
        SDL_Delay(2);
        renderer.Render(engine);
    }
    renderer.Render(engine);
}

TEST_F(RendererTest, PicturesWarmedForAComingSceneDrawAsThoseReadAtItsFirstFrame) {
    LoadSceneJson(kWorld);
    Draw(2);
    ASSERT_TRUE(GetScene().Prepare("LoadingScene"));
    Settle(*renderer_, GetEngine());
    const int loads = renderer_->TextureLoads();
    EXPECT_GT(loads, 5);  // the loading screen's pictures, read while the other scene drew
    LoadScene("LoadingScene");
    Frames(1);  // its starts show one of the two loading visuals
    Draw();
    EXPECT_EQ(renderer_->TextureLoads(), loads) << "a picture was read at the change";
    Settle(*renderer_, GetEngine());
    SDL_RenderFlush(sdl_);

    // The same frame from a renderer that read every picture at its first draw.
    SDL_Surface* cold = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* coldSdl = SDL_CreateSoftwareRenderer(cold);
    {
        SdlRenderer coldRenderer(coldSdl, GetEngine().AssetDir());
        Settle(coldRenderer, GetEngine());
        SDL_RenderFlush(coldSdl);
    }
    int differ = 0;
    for (int y = 0; y < kH; ++y) {
        const auto* a = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        const auto* b = static_cast<const Uint8*>(cold->pixels) + y * cold->pitch;
        differ += std::memcmp(a, b, kW * 4) != 0;
    }
    EXPECT_EQ(differ, 0) << "rows differing";
    SDL_DestroyRenderer(coldSdl);
    SDL_FreeSurface(cold);
}

TEST_F(RendererTest, ATintThatHoldsLooksTheSameOnceItIsInTheSettledCopy) {
    // Large enough to be scaled on the worker, small ones are copied at once.
    const struct {
        const char* tint;
    } cases[] = {{"#ffffff"}, {"#ff7a3d"}, {"#ffffff70"}, {"#3db4ffd8"}, {"#20406080"}};
    // A scene's first frame makes its copies at once: the pictures come in later ones.
    LoadSceneJson(R"({"scene": "T", "objects": [{"name": "Main Camera", "tag": "MainCamera",
       "components": {"Camera": {}}}]})");
    Draw();
    for (const auto& c : cases) {
        LoadSceneJson(std::string(R"({"scene": "T", "objects": [
          {"name": "Main Camera", "tag": "MainCamera",
           "components": {"Camera": {"background": "#c08040"}}},
          {"name": "UI", "components": {"Canvas": {}}, "children": [
            {"name": "Shade", "components": {"RectTransform": {"size": [1000, 1000]},
             "Image": {"sprite": "UI/Button", "color": ")") +
                      c.tint + R"("}}}]}]})");
        Draw();  // scaled as it is drawn, by SDL's own modulation
        const Rgb first = PixelAt(kW / 2.f, kH / 2.f);
        Settle(*renderer_, GetEngine());
        SDL_RenderFlush(sdl_);
        const Rgb settled = PixelAt(kW / 2.f, kH / 2.f);
        EXPECT_NEAR(settled.r, first.r, 2) << c.tint;
        EXPECT_NEAR(settled.g, first.g, 2) << c.tint;
        EXPECT_NEAR(settled.b, first.b, 2) << c.tint;
    }
}

TEST_F(RendererTest, AOneColourPictureIsItsColourTintedOverWhatIsBeneath) {
    // Menu/Backdrop is #070926 all over; the camera's background is #c08040.
    const struct {
        const char* tint;
        Rgb seen;
    } cases[] = {
        {"#ffffff", {7, 9, 38}},
        {"#ffffff70", {111, 76, 53}},  // 0x70 of the backdrop over the background
        {"#ff000080", {99, 64, 32}},   // the red of the backdrop only, half over
    };
    for (const auto& c : cases) {
        LoadSceneJson(std::string(R"({"scene": "T", "objects": [
          {"name": "Main Camera", "tag": "MainCamera",
           "components": {"Camera": {"background": "#c08040"}}},
          {"name": "UI", "components": {"Canvas": {}}, "children": [
            {"name": "Dim", "components": {"RectTransform": {"anchorMin": [0, 0],
             "anchorMax": [1, 1], "size": [0, 0]},
             "Image": {"sprite": "Menu/Backdrop", "color": ")") +
                      c.tint + R"("}}}]}]})");
        Draw();
        const Rgb seen = PixelAt(kW / 2.f, kH / 3.f);
        EXPECT_NEAR(seen.r, c.seen.r, 3) << c.tint << " " << seen;
        EXPECT_NEAR(seen.g, c.seen.g, 3) << c.tint << " " << seen;
        EXPECT_NEAR(seen.b, c.seen.b, 3) << c.tint << " " << seen;
    }
}

// The art of a scene that is gone must not stay in memory for the rest of the run; what the
// new scene names, shown yet or not, stays without being read again.
TEST_F(RendererTest, ASceneChangeGivesBackOnlyTheTexturesTheOldSceneAloneUsed) {
    test::TempDir assets;
    const auto dir = assets.Path() / "sprites" / "Test";
    for (const char* name : {"Shared", "OldOnly", "Hidden", "NewOnly"}) {
        WriteHalves(dir / (std::string(name) + ".png"), 0xFFFF0000u, 0xFF0000FFu, false);
    }
    renderer_ = std::make_unique<SdlRenderer>(sdl_, assets.Path());
    auto scene = [](const std::string& name, const std::string& sprites) {
        return R"({"scene": ")" + name + R"(", "objects": [
          {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
          )" + sprites +
               "]}";
    };
    auto sprite = [](const char* name, const char* file, bool active, float x) {
        return std::string(R"({"name": ")") + name + R"(", "active": )" +
               (active ? "true" : "false") + R"(, "position": [)" + std::to_string(x) +
               R"(, 0], "scale": [16, 16, 1], "components": {"Sprite": {"sprite": ")" + file +
               R"("}}})";
    };
    LoadSceneJson(scene("Old", sprite("A", "Test/Shared", true, -1.5f) + "," +
                                   sprite("B", "Test/OldOnly", true, 0.f) + "," +
                                   sprite("C", "Test/Hidden", true, 1.5f)));
    Draw(5);
    const int loads = renderer_->TextureLoads();
    EXPECT_EQ(loads, 3);
    const size_t oldBytes = renderer_->SpriteTextureBytes();
    EXPECT_GT(oldBytes, 0u);

    // The new scene shows the shared sprite and its own, and names the hidden one without
    // showing it.
    LoadSceneJson(scene("New", sprite("A", "Test/Shared", true, -1.5f) + "," +
                                   sprite("C", "Test/Hidden", false, 1.5f) + "," +
                                   sprite("D", "Test/NewOnly", true, 1.5f)));
    Draw(5);
    EXPECT_EQ(renderer_->TextureLoads(), loads + 1);  // NewOnly alone is read
    GetScene().ForEach<Sprite>([](Sprite& s) {
        if (s.Object().Name() == "C") s.Object().SetActive(true);
    });
    Draw();
    EXPECT_EQ(renderer_->TextureLoads(), loads + 1);  // Hidden was kept

    // Back to a scene of the old sprite alone: the rest goes, and it is read again.
    LoadSceneJson(scene("Old", sprite("B", "Test/OldOnly", true, 0.f)));
    Draw(5);
    EXPECT_EQ(renderer_->TextureLoads(), loads + 2);
    EXPECT_LT(renderer_->SpriteTextureBytes(), oldBytes);
    const Vec3 at = ScreenOf("B");
    EXPECT_EQ(PixelAt(at.x - 20, at.y), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(at.x + 20, at.y), (Rgb{0, 0, 255}));
}

// A picture shown smaller than it was baked, frame after frame, keeps only the size it is shown
// at; drawn at yet another size later, it still shows the same picture.
TEST_F(RendererTest, APictureOnlyShownSmallGivesBackItsWholeSizeAndStillDrawsRight) {
    test::TempDir assets;
    ASSERT_NO_FATAL_FAILURE(WriteHalves(assets.Path() / "sprites" / "Test" / "Big.png", 0xFFFF0000u,
                                        0xFF0000FFu, false, 128, 64));
    renderer_ = std::make_unique<SdlRenderer>(sdl_, assets.Path());
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
      {"name": "UI", "components": {"Canvas": {"referenceResolution": [270, 480]}}, "children": [
        {"name": "Picture", "components": {"RectTransform": {"size": [64, 32]},
           "Image": {"sprite": "Test/Big"}}}]}]})");
    Draw(5);
    const size_t whole = 128 * 64 * 4, shown = 64 * 32 * 4;
    EXPECT_EQ(renderer_->SpriteTextureBytes(), whole + shown);
    Draw(240);
    EXPECT_EQ(renderer_->SpriteTextureBytes(), shown);

    Get("Picture").GetComponent<RectTransform>()->size = {48, 24};
    Draw(5);
    const Vec2 l = UiPoint("Picture", 0.25f, 0.5f), r = UiPoint("Picture", 0.75f, 0.5f);
    EXPECT_EQ(PixelAt(l.x, l.y), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(r.x, r.y), (Rgb{0, 0, 255}));
    EXPECT_EQ(renderer_->TextureLoads(), 1);  // never read again
}

// Art baked for a screen twice the size of this one is read at half its size: the pictures hold
// a quarter of the bytes from their first frame and land at the same place and size as when
// read whole. Drawn larger than that half later, a picture comes from its file again, as sharp
// as it was baked, not blown up from the half.
TEST_F(RendererTest, PicturesReadSmallerForASmallerScreenLandWhereTheWholeOnesDo) {
    test::TempDir assets;
    ASSERT_NO_FATAL_FAILURE(WriteHalves(assets.Path() / "sprites" / "Test" / "Big.png", 0xFFFF0000u,
                                        0xFF0000FFu, false, 128, 64));
    // A picture laid out at its baked size on the UI, and one in the world, mirrored.
    const char* scene = R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera",
       "components": {"Camera": {"orthographicSize": 5, "background": "#000000"}}},
      {"name": "World", "position": [-1, 2], "scale": [-1, 1, 1],
       "components": {"Sprite": {"sprite": "Test/Big"}}},
      {"name": "UI", "components": {"Canvas": {"referenceResolution": [540, 960]}}, "children": [
        {"name": "Picture", "components": {"RectTransform": {"position": [0, -200], "size": [128, 64]},
           "Image": {"sprite": "Test/Big"}}}]}]})";
    const auto frame = [&] {
        std::vector<Uint32> pixels(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y) {
            std::memcpy(&pixels[static_cast<size_t>(y) * kW],
                        static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch,
                        sizeof(Uint32) * kW);
        }
        return pixels;
    };

    renderer_ = std::make_unique<SdlRenderer>(sdl_, assets.Path());
    LoadSceneJson(scene);
    Draw(5);
    const std::vector<Uint32> whole = frame();
    const size_t wholeBytes = renderer_->SpriteTextureBytes();

    {
        std::ofstream bake(assets.Path() / "sprites" / "baked-for.txt");
        bake << kW * 2 << " " << kH * 2 << "\n";
    }
    renderer_ = std::make_unique<SdlRenderer>(sdl_, assets.Path());
    LoadSceneJson(scene);
    Draw();
    // Two textures of 64 x 32 (plain and mirrored) from the first frame on, and the copy of the
    // world's one at the 48 x 24 it is drawn at, which a scene's first frame makes at once.
    EXPECT_EQ(renderer_->SpriteTextureBytes(), size_t{2} * 64 * 32 * 4 + size_t{48} * 24 * 4);
    EXPECT_LT(renderer_->SpriteTextureBytes() * 2, wholeBytes);
    Draw(4);
    // Solid halves scale to the same pixels wherever they are drawn from; only the seam may
    // blend differently.
    const std::vector<Uint32> half = frame();
    int differ = 0;
    for (size_t i = 0; i < half.size(); ++i) differ += half[i] != whole[i];
    EXPECT_LE(differ, 2 * 32);
    const Vec3 world = ScreenOf("World");
    EXPECT_EQ(PixelAt(world.x - 20, world.y), (Rgb{0, 0, 255}));  // mirrored
    EXPECT_EQ(PixelAt(world.x + 20, world.y), (Rgb{255, 0, 0}));

    // At 128 x 64 on screen, the art's own size: each pixel as baked, the seam included.
    Get("Picture").GetComponent<RectTransform>()->size = {256, 128};
    Draw(5);
    const Vec2 c = UiPoint("Picture", 0.5f, 0.5f);
    EXPECT_EQ(PixelAt(c.x - 1, c.y), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(c.x, c.y), (Rgb{0, 0, 255}));
    EXPECT_EQ(renderer_->TextureLoads(), 3);  // the two halves, then the file again
}

TEST_F(RendererTest, SteadyFramesMakeNoTexturesAndAGrowingSpriteMakesNoneEither) {
    LoadSceneJson(kWorld);
    Draw(5);  // sizes that hold get their copies within a few frames
    const int made = renderer_->TexturesMade();
    const int loads = renderer_->TextureLoads();
    Draw(20);
    EXPECT_EQ(renderer_->TexturesMade(), made);
    SceneObject& red = Get("Red");
    for (int i = 0; i < 20; ++i) {  // a scale tween: a new size every frame
        red.SetLocalScale({16.f + static_cast<float>(i), 16.f + static_cast<float>(i), 1});
        Draw();
    }
    EXPECT_EQ(renderer_->TexturesMade(), made);
    EXPECT_EQ(renderer_->TextureLoads(), loads);
    const Vec3 at = ScreenOf("Red");
    EXPECT_EQ(PixelAt(at.x, at.y), (Rgb{255, 0, 0}));
}

TEST_F(RendererTest, MissingSpriteIsReportedOnceAndDrawnAsAChecker) {
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
      {"name": "A", "position": [0, 0],
       "components": {"Sprite": {"sprite": "Gameplay/Nothing"}}},
      {"name": "B", "position": [2, 2],
       "components": {"Sprite": {"sprite": "Gameplay/Nothing", "flipX": true}}}]})");
    Draw(5);
    EXPECT_EQ(LogCount("missing sprite \"Gameplay/Nothing\""), 1);
    const int loads = renderer_->TextureLoads();
    Draw(5);
    EXPECT_EQ(renderer_->TextureLoads(), loads);  // no file is looked for again
    const Vec3 a = ScreenOf("A");
    const Rgb seen = PixelAt(a.x + 5, a.y + 5);
    EXPECT_TRUE(seen == (Rgb{255, 0, 255}) || seen == (Rgb{0, 0, 0})) << seen;
    EXPECT_NE(PixelAt(a.x + 5, a.y + 5), PixelAt(a.x + 5 + 12, a.y + 5));  // cells of 12 px
}

constexpr const char* kHud = R"({"scene": "T", "objects": [
  {"name": "Main Camera", "tag": "MainCamera",
   "components": {"Camera": {"background": [0, 0, 0, 1]}}},
  {"name": "Under", "position": [0, 0], "scale": [200, 200, 1],
   "components": {"Sprite": {"sprite": "UI/White", "order": 100}}},
  {"name": "UI", "components": {"Canvas": {}}, "children": [
    {"name": "Bar", "components": {"RectTransform": {"anchorMin": [0, 1], "anchorMax": [1, 1],
       "pivot": [0.5, 1], "size": [0, 200]},
       "Image": {"color": [0, 0, 1, 1], "fillMethod": "horizontal", "fillAmount": 0.3}}},
    {"name": "Column", "components": {"RectTransform": {"anchorMin": [0, 0],
       "anchorMax": [0, 0], "pivot": [0, 0], "size": [300, 600]},
       "Image": {"sprite": "UI/White", "color": [0, 1, 0, 1], "fillMethod": "vertical",
                 "fillAmount": 0.5}}},
    {"name": "Dial", "components": {"RectTransform": {"anchorMin": [1, 0],
       "anchorMax": [1, 0], "pivot": [1, 0], "size": [400, 400]},
       "Image": {"sprite": "UI/White", "color": [1, 0, 0, 1], "fillMethod": "radial",
                 "fillAmount": 0.25}}},
    {"name": "Key", "components": {"RectTransform": {"size": [300, 200]},
       "Image": {"sprite": "UI/White"}, "Button": {"pressedTint": [0.5, 0.5, 0.5, 1]}}},
    {"name": "Score", "components": {"RectTransform": {"position": [0, 400],
       "size": [800, 200]}, "Text": {"text": "Score 12", "fontSize": 120,
       "color": [1, 1, 0, 1], "outline": true}}}]}]})";

TEST_F(RendererTest, CanvasDrawsOverTheWorldWithFillsCroppedAndButtonTints) {
    LoadSceneJson(kHud);
    Draw();
    struct Probe {
        const char* name;
        float fx, fy;
        Rgb expected;
    } probes[] = {
        {"Bar", 0.25f, 0.5f, {0, 0, 255}},      // inside the 30% from the left
        {"Bar", 0.35f, 0.5f, {255, 255, 255}},  // past it: the world sprite below
        {"Column", 0.5f, 0.45f, {0, 255, 0}},    {"Column", 0.5f, 0.55f, {255, 255, 255}},
        {"Dial", 0.75f, 0.75f, {255, 0, 0}},  // a quarter, clockwise from the top
        {"Dial", 0.75f, 0.25f, {255, 255, 255}}, {"Dial", 0.25f, 0.75f, {255, 255, 255}},
    };
    for (const auto& p : probes) {
        const Vec2 at = UiPoint(p.name, p.fx, p.fy);
        EXPECT_EQ(PixelAt(at.x, at.y), p.expected) << p.name << " " << p.fx << "," << p.fy;
    }

    // The text leaves yellow fill and dark outline somewhere in its rectangle.
    bool yellow = false, dark = false;
    const auto score = Get("Score").GetComponent<RectTransform>()->ScreenRect();
    for (float x = score.x; x < score.x + score.w; x += 1) {
        for (float y = score.y; y < score.y + score.h; y += 1) {
            const Rgb c = PixelAt(x, y);
            yellow = yellow || c == Rgb{255, 255, 0};
            dark = dark || (c.r < 40 && c.g < 40 && c.b < 40);
        }
    }
    EXPECT_TRUE(yellow);
    EXPECT_TRUE(dark);

    Button& key = *Get("Key").GetComponent<Button>();
    const Vec2 centre = UiPoint("Key", 0.5f, 0.5f);
    key.SetPressedVisual(true);
    Draw();
    EXPECT_EQ(PixelAt(centre.x, centre.y), (Rgb{128, 128, 128}));
    key.SetPressedVisual(false);
    key.SetInteractable(false);  // 0.6 grey at 0.6 alpha, over the white sprite
    Draw();
    EXPECT_NEAR(PixelAt(centre.x, centre.y).r, 255 * (0.6 * 0.6 + 0.4), 2);
}

TEST_F(RendererTest, TextSitsAtTheSideItIsAlignedTo) {
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Left", "components": {"RectTransform": {"position": [0, 300],
           "size": [1000, 200]}, "Text": {"text": "Hi", "align": "left"}}},
        {"name": "Center", "components": {"RectTransform": {"size": [1000, 200]},
           "Text": {"text": "Hi"}}},
        {"name": "Right", "components": {"RectTransform": {"position": [0, -300],
           "size": [1000, 200]}, "Text": {"text": "Hi", "align": "right"}}}]}]})");
    Draw();
    // Where the white glyphs begin and end along the rectangle, as fractions of its width.
    auto inkSpan = [&](const std::string& name) {
        const auto r = Get(name).GetComponent<RectTransform>()->ScreenRect();
        float first = 1, last = 0;
        for (float x = r.x; x < r.x + r.w; x += 1) {
            for (float y = r.y; y < r.y + r.h; y += 1) {
                if (PixelAt(x, y).r < 200) continue;
                first = std::min(first, (x - r.x) / r.w);
                last = std::max(last, (x - r.x) / r.w);
            }
        }
        return std::pair{first, last};
    };
    const auto [leftFrom, leftTo] = inkSpan("Left");
    const auto [midFrom, midTo] = inkSpan("Center");
    const auto [rightFrom, rightTo] = inkSpan("Right");
    EXPECT_LT(leftFrom, 0.03f);
    EXPECT_LT(leftTo, 0.3f);
    EXPECT_NEAR((midFrom + midTo) / 2, 0.5f, 0.03f);
    EXPECT_GT(rightFrom, 0.7f);
    EXPECT_GT(rightTo, 0.97f);
}

// A number too long for its box is drawn smaller rather than spilling past its edges, whatever
// its alignment.
TEST_F(RendererTest, TextTooWideForItsBoxIsDrawnSmallerInsideIt) {
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Left", "components": {"RectTransform": {"position": [0, 300],
           "size": [200, 120]}, "Text": {"text": "2147483647", "align": "left"}}},
        {"name": "Center", "components": {"RectTransform": {"size": [200, 120]},
           "Text": {"text": "2147483647"}}},
        {"name": "Right", "components": {"RectTransform": {"position": [0, -300],
           "size": [200, 120]}, "Text": {"text": "2147483647", "align": "right"}}}]}]})");
    Draw();
    for (const char* name : {"Left", "Center", "Right"}) {
        const auto r = Get(name).GetComponent<RectTransform>()->ScreenRect();
        float first = 1e9f, last = -1e9f;
        for (float x = 0; x < static_cast<float>(GetEngine().ScreenWidth()); x += 1) {
            for (float y = r.y; y < r.y + r.h; y += 2) {
                if (PixelAt(x, y).r < 200) continue;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        EXPECT_GE(first, r.x - 1) << name;
        EXPECT_LE(last, r.x + r.w + 1) << name;
        EXPECT_GT(last - first, r.w * 0.8f) << name << ": shrunk to the box, not further";
    }
}

TEST_F(RendererTest, TextIsRenderedAgainOnlyWhenItsWordsSizeStyleOrHueChange) {
    LoadSceneJson(kHud);
    Text& score = *Get("Score").GetComponent<Text>();
    Draw();
    const int first = renderer_->TextRenders();
    EXPECT_GE(first, 1);
    Draw(10);
    score.SetColor({1, 1, 0, 0.5f});  // a fade is drawn from the same texture
    Draw(3);
    SceneObject& ui = Get("UI");
    ui.SetActive(false);  // hidden a while, then shown again
    Draw(30);
    ui.SetActive(true);
    Draw();
    EXPECT_EQ(renderer_->TextRenders(), first);

    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"text", [&] { score.SetText("Score 13"); }},
        {"size", [&] { score.fontSize = 90; }},
        {"bold", [&] { score.bold = false; }},
        {"colour",
         [&] {
             score.SetColor({0, 1, 1, 0.5f});
         }},
        {"screen", [&] { GetEngine().SetScreenSize(540, 960); }},
    };
    int expected = first;
    for (const auto& c : changes) {
        c.apply();
        Draw(3);
        ++expected;
        EXPECT_EQ(renderer_->TextRenders(), expected) << c.what;
    }
}

// A card shown at the end of a round would make all its texts in the frame that shows it.
TEST_F(RendererTest, HiddenTextsAreMadeAheadAndKeptWhileHidden) {
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Card", "components": {"RectTransform": {"size": [600, 400]}},
         "children": [
          {"name": "Title", "components": {"RectTransform": {"size": [600, 100]},
             "Text": {"text": "Game over", "outline": true}}},
          {"name": "Score", "components": {"RectTransform": {"size": [600, 100]},
             "Text": {"text": "0"}}},
          {"name": "Again", "components": {"RectTransform": {"size": [600, 100]},
             "Text": {"text": "tap to play again"}}}]}]}]})");
    SceneObject& card = Get("Card");
    Text& score = *Get("Score").GetComponent<Text>();
    card.SetActive(false);
    Draw(5);
    EXPECT_GE(renderer_->TextRenders(), 1) << "made in a quiet frame";
    Draw(60 * 30);  // hidden far longer than an unseen text is kept
    EXPECT_EQ(renderer_->TextRenders(), 3);
    card.SetActive(true);
    Draw();
    EXPECT_EQ(renderer_->TextRenders(), 3) << "shown, nothing is left to render";

    card.SetActive(false);
    score.SetText("42");
    Draw(10);
    EXPECT_EQ(renderer_->TextRenders(), 4) << "a hidden text that changed is made again";
}

TEST_F(RendererTest, ScreenshotWritesTheFrameAsPng) {
    LoadSceneJson(kWorld);
    Draw();
    const auto file = dataDir_.Path() / "shot.png";
    std::string error;
    ASSERT_TRUE(SaveScreenshot(sdl_, file.string(), error)) << error;
    SDL_Surface* back = IMG_Load(file.string().c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, kW);
    EXPECT_EQ(back->h, kH);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(back, SDL_PIXELFORMAT_ARGB8888, 0);
    const Vec3 red = ScreenOf("Red");
    const int px = static_cast<int>(red.x), py = kH - 1 - static_cast<int>(red.y);
    const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                     py * argb->pitch)[px];
    EXPECT_EQ(p & 0xFFFFFF, 0xFF0000u);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(back);

    EXPECT_FALSE(SaveScreenshot(sdl_, (dataDir_.Path() / "no/such/dir/x.png").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(RendererTest, StateDumpShowsSpriteColourAndText) {
    LoadSceneJson(kHud);
    nlohmann::ordered_json under, score, column;
    Get("Under").GetComponent<Sprite>()->DumpState(under);
    EXPECT_EQ(under["sprite"], "UI/White");
    EXPECT_EQ(under["color"], nlohmann::ordered_json::parse("[1, 1, 1, 1]"));
    Get("Score").GetComponent<Text>()->DumpState(score);
    EXPECT_EQ(score["text"], "Score 12");
    EXPECT_EQ(score["color"], nlohmann::ordered_json::parse("[1, 1, 0, 1]"));
    Get("Column").GetComponent<Image>()->SetColor({0.8f, 0.1f, 0, 0.25f});
    Get("Column").GetComponent<Image>()->DumpState(column);
    EXPECT_EQ(column["sprite"], "UI/White");
    EXPECT_EQ(column["color"].dump(), "[0.8,0.1,0.0,0.25]");
}

}  // namespace
}  // namespace pd

namespace pd {
namespace {

TEST_F(RendererTest, ASpriteMarkedOverUiDrawsAboveACanvasAndOthersStayBelow) {
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
       "components": {"Camera": {"orthographicSize": 5}}},
      {"name": "Sign", "position": [-1, 0], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "UI/White", "color": [1, 0, 0, 1], "overUi": true}}},
      {"name": "Under", "position": [1, 0], "scale": [16, 16, 1],
       "components": {"Sprite": {"sprite": "UI/White", "color": [0, 1, 0, 1], "order": 50}}},
      {"name": "Canvas", "components": {"Canvas": {"order": 10}},
       "children": [{"name": "Panel", "components": {
         "RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
         "Image": {"color": [0, 0, 1, 1]}}}]}]})");
    Draw();
    const Vec3 sign = ScreenOf("Sign"), under = ScreenOf("Under");
    EXPECT_EQ(PixelAt(sign.x, sign.y), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(under.x, under.y), (Rgb{0, 0, 255}));
}

// A burst that fades out again and again passes the same tints every cycle: copies are made
// of a tint held for frames in a row, not of every step the fade comes back to.
TEST_F(RendererTest, AFadeRepeatedForeverMakesNoCopyForEachOfItsSteps) {
    LoadSceneJson(R"({"scene": "T", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": {"Camera": {}}},
      {"name": "UI", "components": {"Canvas": {}}, "children": [
        {"name": "Burst", "components": {"RectTransform": {"size": [400, 400]},
           "Image": {"sprite": "UI/ButtonRound"}}}]}]})");
    Draw(5);
    const int made = renderer_->TexturesMade();
    Image& burst = *Get("Burst").GetComponent<Image>();
    for (int frame = 0; frame < 600; ++frame) {
        burst.color = {1, 0.8f, 0.6f, 1.f - static_cast<float>(frame % 40) / 50.f};
        Draw();
    }
    EXPECT_LE(renderer_->TexturesMade() - made, 1);
}

}  // namespace
}  // namespace pd

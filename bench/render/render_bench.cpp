/*
 * Times how long one picture of a crowded scene takes to draw into memory, with no window.
 * BusyScene writes the scene as JSON text, leaving out sprites or texts on request; Frame loads it
 * into an engine and sets a software renderer on a 1080 x 1920 surface; RenderBusyFrame warms that
 * up and then draws in the timed loop. The engine is not stepped between draws, so the figures
 * hold drawing and text changes, not game logic. What one part costs shows as the difference
 * between two variants.
 */
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Text.h"

namespace pd {
namespace {

// A busy match at 1080 x 1920: the court, 99 play pieces (balls, baskets, cannons, paddle,
// stars) and a HUD of 20 texts, some outlined.
std::string BusyScene(bool withSprites, bool withTexts) {
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    // In these nested braces a list of pairs that each begin with a string becomes an object, and
    // any other list an array, so position holds three plain numbers.
    objects.push_back({{"name", "Main Camera"},
                       {"tag", "MainCamera"},
                       {"position", {0, 0, -10}},
                       {"components", {{"Camera", {{"orthographicSize", 9.07}}}}}});
    objects.push_back(
        {{"name", "Court"}, {"components", {{"Sprite", {{"sprite", "Gameplay/Background"}}}}}});
    const char* pieces[] = {"Gameplay/Basket1", "Gameplay/Cannons/Cannon1/LeftFront",
                            "Gameplay/Bars/1", "Gameplay/Star", "Gameplay/HeartPickup"};
    for (int i = 0; i < (withSprites ? 99 : 0); ++i) {
        // Sixty balls share twelve pictures, five balls to each, and the other 39 pieces take
        // turns through the five in the list: 17 sprites for 99 pieces.
        const std::string sprite =
            i < 60 ? "Gameplay/Balls/" + std::to_string(i % 12 + 1) : pieces[i % 5];
        // Scatters the pieces without randomness, so each run draws the same picture. 37 shares no
        // factor with 90, nor 53 with 160, so no two pieces land on the same spot; piece 1 stands
        // at (-0.8, -2.7).
        const float x = -4.5f + static_cast<float>((i * 37) % 90) / 10.f;
        const float y = -8.f + static_cast<float>((i * 53) % 160) / 10.f;
        objects.push_back(
            {{"name", "Piece" + std::to_string(i)},
             {"position", {x, y}},
             {"components",
              {{"Sprite", {{"sprite", sprite}, {"order", 1 + i % 7}, {"flipX", i % 4 == 0}}}}}});
    }
    nlohmann::ordered_json texts = nlohmann::ordered_json::array();
    for (int i = 0; i < (withTexts ? 20 : 0); ++i) {
        // Two columns of ten, from (40, -40) for text 0 to (560, -1390) for text 19. The boxes
        // leave 40 between columns and 30 between rows, so they do not overlap. Seven of the
        // twenty have an outline.
        texts.push_back({{"name", "Text" + std::to_string(i)},
                         {"components",
                          {{"RectTransform",
                            {{"anchorMin", {0, 1}},
                             {"anchorMax", {0, 1}},
                             {"pivot", {0, 1}},
                             {"position", {40 + (i % 2) * 520, -40 - (i / 2) * 150}},
                             {"size", {480, 120}}}},
                           {"Text",
                            {{"text", "Score 0"},
                             {"fontSize", 48 + (i % 4) * 16},
                             {"outline", i % 3 == 0},
                             {"align", i % 2 ? "right" : "left"}}}}}});
    }
    // Added even when there are no texts, so the canvas is part of each variant and cancels out
    // when two are compared.
    objects.push_back({{"name", "HUD"},
                       {"components", {{"Canvas", nlohmann::ordered_json::object()}}},
                       {"children", texts}});
    return nlohmann::ordered_json{{"scene", "Bench"}, {"objects", objects}}.dump();
}

struct Frame {
    std::unique_ptr<Runtime> engine;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;

    Frame(bool withSprites, bool withTexts) {
        EngineConfig config;
        config.assetDir = PADDLEDUNK_BENCH_ASSETS;
        engine = std::make_unique<Runtime>(config);
        engine->GetLog().SetEcho(false);
        engine->Init();
        engine->GetScene().LoadSceneFromJson(BusyScene(withSprites, withTexts), "bench.json");
        engine->GetScene().EndOfFrame();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        renderer = std::make_unique<SdlRenderer>(sdl, engine->AssetDir());
    }
    // SdlRenderer goes first, while the SDL renderer it was given still exists, and the surface
    // last, since the software renderer draws into it. Left to ordinary member destruction,
    // SdlRenderer would go after both.
    ~Frame() {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    void Draw() {
        renderer->Render(*engine);
        SDL_RenderFlush(sdl);  // the software renderer draws when its queue is flushed
    }
};

void RenderBusyFrame(benchmark::State& state, bool textsChange, bool withSprites = true,
                     bool withTexts = true) {
    Frame f(withSprites, withTexts);
    std::vector<Text*> texts;
    // These point into the scene, so nothing may remove a text while the loop runs.
    f.engine->GetScene().ForEach<Text>([&](Text& t) { texts.push_back(&t); });
    for (int i = 0; i < 5; ++i) f.Draw();  // textures, copies and fonts, made before timing
    int n = 0;
    for (auto _ : state) {
        if (textsChange) {
            ++n;
            // n grows before it is used, so even the first timed frame differs from the "Score 0"
            // of the warm-up. Building the strings is part of the measured time.
            for (Text* t : texts) t->SetText("Score " + std::to_string(n));
        }
        f.Draw();
    }
    // Both counts are read once after the loop and take in the warm-up frames; they are not
    // divided by the iterations.
    state.counters["textRenders"] = f.renderer->TextRenders();
    state.counters["textures"] = f.renderer->TexturesMade();
    // With echo off, the first line in the log is shown beside the result instead.
    if (f.engine->GetLog().Lines().size()) state.SetLabel(f.engine->GetLog().Lines()[0].text);
}

void BM_Frame100Sprites20StillTexts(benchmark::State& state) {
    RenderBusyFrame(state, false);
}
void BM_Frame100Sprites20ChangingTexts(benchmark::State& state) {
    RenderBusyFrame(state, true);
}
// The parts on their own, to see where a frame's time goes.
void BM_FrameCourtOnly(benchmark::State& state) {
    RenderBusyFrame(state, false, false, false);
}
void BM_FrameCourtAnd99Sprites(benchmark::State& state) {
    RenderBusyFrame(state, false, true, false);
}
void BM_FrameCourtAnd20StillTexts(benchmark::State& state) {
    RenderBusyFrame(state, false, false, true);
}
void BM_FrameCourtAnd20ChangingTexts(benchmark::State& state) {
    RenderBusyFrame(state, true, false, true);
}
// A renderer's first frame of the busy scene: every sprite file read and made a texture.
void BM_FirstFrameReadsEverySprite(benchmark::State& state) {
    Frame f(true, true);
    for (auto _ : state) {
        state.PauseTiming();
        // Replaced while the clock is stopped, so neither making the new renderer nor destroying
        // the old one is timed. The scene and the SDL renderer stay the same.
        f.renderer = std::make_unique<SdlRenderer>(f.sdl, f.engine->AssetDir());
        state.ResumeTiming();
        f.Draw();
    }
    // Asked of the last renderer, so it is the count for one first frame, not a sum over the
    // iterations.
    state.counters["fileReads"] = f.renderer->TextureLoads();
}
BENCHMARK(BM_FirstFrameReadsEverySprite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCourtOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCourtAnd99Sprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCourtAnd20StillTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCourtAnd20ChangingTexts)->Unit(benchmark::kMillisecond);
// Each repetition builds its own Frame, and the report gives the mean, median and spread of the
// seven instead of single runs.
BENCHMARK(BM_Frame100Sprites20StillTexts)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame100Sprites20ChangingTexts)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace pd

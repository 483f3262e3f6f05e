#include "platform/render/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSprites.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Image.h"
#include "platform/render/RectTransform.h"
#include "platform/render/SdlDraw.h"
#include "platform/render/Sprite.h"
#include "platform/render/TextCache.h"
#include "platform/render/TextureCache.h"
#include "platform/render/TranslucentFills.h"
#include "platform/render/UiPainter.h"

namespace pd {

namespace {
using Clock = std::chrono::steady_clock;
// A fifth of a second at most: longer, the change would look like a hang.
constexpr int kMaxHeldFrames = 12;
// Pixels of textures a held frame makes: a few milliseconds of writing memory.
constexpr long kHeldPixelsPerFrame = 1080L * 1920L / 2;
// And how long it may spend rendering texts a popup hides.
constexpr auto kHeldTextTime = std::chrono::milliseconds(5);
// A new scene's first frame is drawn into the kept view in this many bands, a frame each.
constexpr int kPredrawBands = 2;
// The share of the screen that newly shown pictures drawn scaled in one frame may cover before
// their copies are made at once: an eighth of a 1080x1920 screen costs a few milliseconds.
constexpr long kCollectNewAbove = 8;  // one part in this many
}  // namespace

struct SdlRenderer::Impl {
    SDL_Renderer* renderer;
    TextureCache textures;
    TextCache texts;
    TranslucentFills fills;
    UiPainter ui;
    int screenW = 0, screenH = 0;
    uint64_t preparedSeen = 0;
    uint64_t frame = 0;
    std::vector<std::string> hidden;  // the pictures the scene hides at its start
    uint64_t warmHiddenAt = 0;
    uint64_t textWarmedAt = 0;  // the last frame a hidden text was rendered ahead
    std::string sceneName;      // of the scene last drawn
    // The pictures warmed for the scene prepared next, its templates' among them: they are the
    // new scene's too once it starts, though no object of it shows them yet.
    std::string warmedScene;
    std::vector<std::string> warmedPaths;

    struct Placed {
        TextureCache::Texture* texture;
        SDL_FRect dst;
        Color color;
        bool overUi;
        ObjectId id;
    };
    std::vector<Sprite*> sprites;  // kept to spare an allocation a frame
    std::vector<Placed> placed;    // likewise

    // This frame's drawing and the last's; on software renderers the view is kept in `view`
    // and only where the two differ is drawn again.
    DrawList frames[2];
    int current = 0;
    bool changesOnly = false;
    SDL_Texture* view = nullptr;
    int viewW = 0, viewH = 0;
    bool viewHoldsLast = false;  // `view` shows the last frame's list
    std::vector<SDL_Rect> damage;
    bool holdNewScenes = false;

    // A scene change on a renderer that may hold the screen (SetHoldNewScenes): its phases in
    // order. Each has a function of its own; Render alone moves from one to the next.
    enum class Phase {
        kSteady,      // frames are drawn and shown as they come
        kHold,        // the screen holds the old picture while the new scene's pictures are read
        kWarm,        // and still while the copies its first frame draws are made
        kFirstFrame,  // that frame goes into the kept view a band a frame, then is shown
    };
    Phase phase = Phase::kSteady;
    int heldFrames = 0;      // frames the old picture was shown again, for the scene that waits
    int band = 0;            // kFirstFrame: the next band to draw; kPredrawBands once all are in
    bool showsLast = false;  // the last call drew nothing: the screen keeps its picture

    Impl(SDL_Renderer* r, const std::filesystem::path& dir)
        : renderer(r), textures(r, dir), texts(r, dir), fills(r), ui(textures, texts, fills) {
        SDL_RendererInfo info;
        changesOnly = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
                      SDL_RenderTargetSupported(r);
    }
    ~Impl() {
        if (view) SDL_DestroyTexture(view);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Where a call leaves the change. Any phase but steady keeps the window on the last frame
    // presented: nothing is drawn, and nothing is to be presented (copying the kept view out and
    // showing it again would cost a frame's worth of writing memory and a round trip to the
    // display, to show the same picture).
    void Enter(Phase next) {
        phase = next;
        showsLast = next != Phase::kSteady;
        if (showsLast) ++heldFrames;
    }

    // kHold and kWarm: the old picture stays while the new scene's pictures are read or its
    // copies made, a frame's share at a time, for a few frames at most and only while the
    // screen keeps its size. False once it can stay no longer: what is left is made now.
    bool KeepHolding(Engine& engine, Clock::time_point start) {
        const bool ready = textures.DecodesReady() && textures.CollectedReady();
        if (!ready && heldFrames < kMaxHeldFrames && engine.ScreenWidth() == screenW &&
            engine.ScreenHeight() == screenH) {
            textures.AdvanceHeld(kHeldPixelsPerFrame);
            // The screen waits anyway: hidden texts are rendered once the shown are, within a
            // few milliseconds.
            if (!ui.WarmShownText(engine.GetScene())) {
                ui.WarmHiddenTexts(engine.GetScene(), start + kHeldTextTime);
            }
            return true;
        }
        textures.FinishDecodes();
        textures.FinishCollected();
        return false;
    }
    bool HoldOldPicture(Engine& engine, Clock::time_point start) {
        return KeepHolding(engine, start);
    }
    bool WarmNewScene(Engine& engine, Clock::time_point start) {
        return KeepHolding(engine, start);
    }

    // A frame of the scene, drawn and shown; at a new scene's first frame, where the screen may
    // hold, it may instead begin the change: kHold while the pictures are read, kWarm while the
    // copies are made, kFirstFrame once the frame is drawn into the kept view's first band.
    // firstAgain: the pictures held for are in, and this is the first frame again.
    // firstFrameDrawn: the first frame is in the kept view, and this call shows it.
    Phase DrawFrame(Engine& engine, Clock::time_point start, bool firstAgain,
                    bool firstFrameDrawn) {
        ++frame;
        const int madeBefore = textures.Made();
        screenW = engine.ScreenWidth();
        screenH = engine.ScreenHeight();
        textures.BeginFrame(engine.GetLog(), screenW, screenH);
        texts.BeginFrame(engine.GetLog());
        fills.BeginFrame();
        FitOutput();
        int lw = 0, lh = 0;
        SDL_RenderGetLogicalSize(renderer, &lw, &lh);

        Scene& scene = engine.GetScene();
        // Where the window shows a frame of the view's size drawn by this renderer, it can keep
        // showing it while a new scene's art is made.
        const bool canHold =
            holdNewScenes && lw == 0 && changesOnly && viewHoldsLast && heldFrames < kMaxHeldFrames;
        // Its pictures read, a first frame held for them is a first frame again: its copies come.
        const bool firstFrame = ReleaseOldScene(scene, canHold) || firstAgain;
        const bool mayHold = firstFrame && canHold;
        // The old scene's art goes first, over the held frames: it is never held with the new.
        const long budget = textures.ReleaseRetired(mayHold ? kHeldPixelsPerFrame
                                                            : std::numeric_limits<long>::max());
        Camera* camera = Camera::Main(scene);
        placed.clear();
        sprites.clear();
        if (camera) GatherSprites(scene);
        WantPictures(scene);
        if (mayHold && textures.StartDecodes(budget)) return Phase::kHold;
        textures.DecodeWanted();
        // Before the scene prepared next: a panel of this one may be opened first.
        if (frame >= warmHiddenAt && !hidden.empty()) {
            textures.Warm(hidden);
            hidden.clear();
        }
        // After this frame's own pictures, so those the scenes share are not warmed again.
        if (scene.PreparedCount() != preparedSeen) {
            preparedSeen = scene.PreparedCount();
            if (const SceneDef* next = scene.Prepared()) {
                warmedScene = next->name;
                warmedPaths = SpritePathsOf(*next, engine.TemplateCache());
                textures.Warm(warmedPaths);
            }
        }
        if (camera) PlaceSprites(*camera, engine.Time().stepFraction, engine.Time().timeScale > 0);
        if (firstFrame) {
            // Written once to learn the sizes it draws, whose copies are then made together.
            textures.CollectCopies(true);
            WriteList(scene, camera, lw != 0);
            textures.CollectCopies(false);
            // This frame has written its list already: it makes only a little of the copies'
            // textures, the held frames after it the rest.
            if (mayHold && textures.StartCollected(std::min(budget, kHeldPixelsPerFrame / 4))) {
                return Phase::kWarm;
            }
            textures.MakeCollected();
        }
        // A new scene's first frame, drawn whole, goes into the kept view a band a frame while the
        // screen keeps the old one: the frame after draws only what moved since, and shows it.
        const bool predraw = (mayHold || heldFrames > 0) && !firstFrameDrawn && holdNewScenes &&
                             lw == 0 && changesOnly && viewHoldsLast &&
                             heldFrames + kPredrawBands <= kMaxHeldFrames;
        if (!predraw) heldFrames = 0;
        textures.ReleaseRetired(std::numeric_limits<long>::max());  // a change that held nothing
        WriteList(scene, camera, lw != 0);
        // A panel shown at once (the shop's cards) gets its copies now, on a few threads, as a new
        // scene's first frame does: scaled as drawn, it would cost several slow frames.
        if (!firstFrame && textures.NewlyScaledPixels() >
                               static_cast<long>(screenW) * screenH / kCollectNewAbove) {
            textures.CollectCopies(true, true);
            WriteList(scene, camera, lw != 0);
            textures.CollectCopies(false);
            textures.MakeCollected();
            WriteList(scene, camera, lw != 0);
        }
        band = 0;
        if (predraw && DrawFirstFrameBand()) return Phase::kFirstFrame;
        Present(lw != 0);
        WorkAhead(scene, start, madeBefore);
        texts.Evict();
        fills.Evict();
        textures.EvictScaledCopies();
        return Phase::kSteady;
    }

    // After a steady frame is shown, work for the frames ahead. The copies of hidden pictures are
    // made ahead a batch every five frames, hidden texts every five, in frames that made no texture
    // of their own: a popup or card would make them all in the frames it first shows. Those made
    // are kept while they stay hidden. A copy ahead is drawn as a settled one, which the frames
    // drawing a picture's new size before its copy is made are not quite, so when copies begin and
    // are kept hangs on frames, not on times. A text costs up to a millisecond or two: a frame
    // drawn in under 7 ms (the menu's, which redraw its fireworks, often take longer) has room for
    // one, and more within 5 ms.
    void WorkAhead(Scene& scene, Clock::time_point start, int madeBefore) {
        constexpr auto kQuietFrame = std::chrono::milliseconds(7);
        constexpr auto kQuietTextTime = std::chrono::milliseconds(5);  // more texts before this
        constexpr uint64_t kTextStarvedFrames = 20;
        if (frame % 5 == 0) {
            const bool madeNone = textures.Made() == madeBefore;
            textures.FinishAhead();  // begun five frames ago: done long since
            ui.KeepHiddenCopies(scene, madeNone);
            // What the scene hid at its start is read by then; what was hidden since is read now.
            if (frame > warmHiddenAt && !ui.UnreadHidden().empty()) {
                textures.Warm(ui.UnreadHidden());
            }
            // Frames that are never quiet still get one now and then: a popup shown later would
            // render them all at once.
            const bool starved = frame >= textWarmedAt + kTextStarvedFrames;
            const bool quiet = Clock::now() - start < kQuietFrame;
            if (madeNone && (starved || quiet) &&
                ui.WarmHiddenTexts(scene, quiet ? start + kQuietTextTime : start)) {
                textWarmedAt = frame;
            }
        }
    }

    // Draws the frame's list into the kept view where it differs from the last, then the view
    // to the output. A scaled (letterboxed) output is drawn whole, as it is on GPUs.
    void Present(bool scaledOutput) {
        DrawList& now = frames[current];
        DrawList& last = frames[1 - current];
        current = 1 - current;
        if (!changesOnly || scaledOutput || !KeepView()) {
            viewHoldsLast = false;
            return now.Replay(renderer, nullptr);
        }
        SDL_Texture* output = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, view) != 0) {
            changesOnly = false;  // drawn whole from now on, as a renderer without targets is
            viewHoldsLast = false;
            return now.Replay(renderer, nullptr);
        }
        if (viewHoldsLast && now.Damage(last, screenW, screenH, damage)) {
            for (const SDL_Rect& r : damage) now.Replay(renderer, &r);
        } else {
            now.Replay(renderer, nullptr);
        }
        SDL_SetRenderTarget(renderer, output);
        SDL_RenderCopy(renderer, view, nullptr, nullptr);
        viewHoldsLast = true;
    }
    // kFirstFrame: draws the next band of the new scene's first frame into the kept view; once
    // the last is in, the view holds the frame as if it had been presented, and the next call
    // shows it. False where the view cannot be drawn to: the frame is then drawn whole.
    bool DrawFirstFrameBand() {
        SDL_Texture* output = SDL_GetRenderTarget(renderer);
        if (!KeepView() || SDL_SetRenderTarget(renderer, view) != 0) {
            changesOnly = false;
            viewHoldsLast = false;
            return false;
        }
        const int top = screenH * band / kPredrawBands;
        const SDL_Rect r{0, top, screenW, screenH * (band + 1) / kPredrawBands - top};
        frames[current].Replay(renderer, &r);
        SDL_SetRenderTarget(renderer, output);
        if (++band == kPredrawBands) {
            current = 1 - current;
            viewHoldsLast = true;
        }
        return true;
    }
    bool KeepView() {
        if (view && viewW == screenW && viewH == screenH) return true;
        if (view) SDL_DestroyTexture(view);
        view = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 screenW, screenH);
        viewW = screenW;
        viewH = screenH;
        viewHoldsLast = false;
        if (view) SDL_SetTextureBlendMode(view, SDL_BLENDMODE_NONE);
        return view != nullptr;
    }

    // Where each visible sprite goes this frame, in drawing order.
    void GatherSprites(Scene& scene) {
        sprites.clear();
        scene.ForEach<Sprite>([&](Sprite& s) {
            if (!s.sprite.Empty() && s.IsActiveAndEnabled()) sprites.push_back(&s);
        });
        // Sprites drawn over the UI come last, each group in ascending order.
        std::stable_sort(sprites.begin(), sprites.end(), [](const Sprite* a, const Sprite* b) {
            return a->overUi != b->overUi ? b->overUi : a->order < b->order;
        });
    }

    // A new scene keeps the textures its sprites and images name, shown or not, and gives
    // back the rest before its own are read: the old scene's art and the new one's are never
    // held together.
    // True at the scene's first frame. over: the old scene's textures may go over frames.
    bool ReleaseOldScene(Scene& scene, bool over) {
        if (scene.Name() == sceneName) return false;
        sceneName = scene.Name();
        std::unordered_set<std::string> named;
        scene.ForEach<Sprite>([&](Sprite& s) {
            if (!s.sprite.Empty()) named.insert(s.sprite.path);
        });
        scene.ForEach<Image>([&](Image& image) {
            if (!image.sprite.Empty()) named.insert(image.sprite.path);
        });
        if (warmedScene == scene.Name()) named.insert(warmedPaths.begin(), warmedPaths.end());
        warmedScene.clear();
        warmedPaths.clear();
        if (over) {
            textures.Retire(named);
        } else {
            textures.KeepOnly(named);
        }
        // What the scene hides at first (a popup, a panel shown at a lost life) is read on the
        // worker once its first frames are drawn, not in the frame that shows it.
        hidden.clear();
        scene.ForEach<Sprite>([&](Sprite& s) {
            if (!s.sprite.Empty() && !s.IsActiveAndEnabled()) hidden.push_back(s.sprite.path);
        });
        scene.ForEach<Image>([&](Image& image) {
            if (!image.sprite.Empty() && !image.IsActiveAndEnabled()) {
                hidden.push_back(image.sprite.path);
            }
        });
        // Right after the first frame, whose own pictures are read by then: a player may open
        // the shop within half a second of coming back from the match.
        constexpr uint64_t kWarmHiddenAfter = 1;
        warmHiddenAt = frame + kWarmHiddenAfter;
        return true;
    }

    // Every sprite and UI image this frame may draw, to be read ahead of drawing.
    void WantPictures(Scene& scene) {
        for (const Sprite* s : sprites) {
            textures.Want(s->sprite.path, s->flipX != (s->Object().WorldScale().x < 0));
        }
        scene.ForEach<Image>([&](Image& image) {
            if (image.sprite.Empty() || !image.IsActiveAndEnabled() ||
                textures.Holds(image.sprite.path, false)) {
                return;
            }
            // Read at the size it is laid out at, which no scaled copy then has to be made for.
            int w = 0, h = 0;
            if (const auto* rt = image.Object().GetComponent<RectTransform>()) {
                const RectTransform::Rect r = rt->ScreenRect();
                w = static_cast<int>(std::lround(r.w));
                h = static_cast<int>(std::lround(r.h));
            }
            textures.Want(image.sprite.path, false, w, h);
        });
    }

    // clockRuns: physics steps go on, so a body that awaits its first step is left out.
    void PlaceSprites(const Camera& camera, float stepFraction, bool clockRuns) {
        placed.clear();
        const float ppu = camera.PixelsPerUnit();
        constexpr float kArtPpu = TextureCache::kPixelsPerUnit;
        for (const Sprite* s : sprites) {
            const SceneObject& o = s->Object();
            if (clockRuns && o.AwaitsFirstStep()) continue;
            const Vec3 scale = o.WorldScale();
            const bool mirrored = s->flipX != (scale.x < 0);
            TextureCache::Texture& t = textures.Get(s->sprite.path, mirrored);
            const float w = static_cast<float>(t.w) / kArtPpu * std::abs(scale.x) * ppu;
            const float h = static_cast<float>(t.h) / kArtPpu * std::abs(scale.y) * ppu;
            const Vec3 c = camera.WorldToScreen(o.DrawnPosition(stepFraction));
            const SDL_FRect dst{c.x - w * 0.5f, static_cast<float>(screenH) - c.y - h * 0.5f, w, h};
            if (sdl::OffScreen(dst, screenW, screenH) || sdl::To8(s->color.a) == 0) continue;
            placed.push_back({&t, dst, s->color, s->overUi, o.Id()});
        }
    }

    // Whether the first sprite hides the whole view (the court does), so clearing is wasted.
    bool FirstSpriteCoversView() const {
        if (placed.empty()) return false;
        const Placed& p = placed.front();
        return !p.overUi && p.texture->opaqueInset == 0 && sdl::To8(p.color.a) == 255 &&
               p.dst.x <= 0 && p.dst.y <= 0 && p.dst.x + p.dst.w >= static_cast<float>(screenW) &&
               p.dst.y + p.dst.h >= static_cast<float>(screenH);
    }

    // The frame's draw calls, into this frame's list.
    void WriteList(Scene& scene, const Camera* camera, bool scaledOutput) {
        DrawList& list = frames[current];
        list.Clear();
        // Letterbox bars lie outside every sprite, so a scaled view is always cleared.
        if (scaledOutput || !FirstSpriteCoversView()) {
            SDL_Color bg = sdl::ToSdl(camera ? camera->background : Color{0, 0, 0, 1});
            bg.a = 255;
            list.BeginItem(DrawnBy::View);
            // Only the view: a clear would paint the letterbox bars too.
            list.Fill(nullptr, bg, SDL_BLENDMODE_NONE);
        }
        for (const auto& p : placed) {
            if (p.overUi) continue;
            list.BeginItem(DrawnBy::Sprite, p.id);
            textures.Draw(list, *p.texture, p.dst, p.color);
        }
        ui.Draw(list, scene, screenW, screenH);
        for (const auto& p : placed) {
            if (!p.overUi) continue;
            list.BeginItem(DrawnBy::Sprite, p.id);
            textures.Draw(list, *p.texture, p.dst, p.color);
        }
    }

    // The frame is drawn in pixels of the game's view; a window of another size shows it
    // scaled and letterboxed. Once the output matches the view again the scaling goes: a
    // logical size left from a tiny window would blow every sprite up a hundredfold.
    void FitOutput() {
        int ow = 0, oh = 0, lw = 0, lh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        SDL_RenderGetLogicalSize(renderer, &lw, &lh);
        if (ow == screenW && oh == screenH) {
            if (lw != 0 || lh != 0) SDL_RenderSetLogicalSize(renderer, 0, 0);
        } else if (lw != screenW || lh != screenH) {
            SDL_RenderSetLogicalSize(renderer, screenW, screenH);
        }
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path assetDir) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");  // before the caches make any texture
    impl_ = std::make_unique<Impl>(renderer, assetDir);
}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::Render(Engine& engine) {
    const auto start = Clock::now();
    Impl& m = *impl_;
    using Phase = Impl::Phase;
    // Every move from one phase to the next.
    switch (m.phase) {
        case Phase::kSteady:
            return m.Enter(m.DrawFrame(engine, start, false, false));
        case Phase::kHold:
            if (m.HoldOldPicture(engine, start)) return m.Enter(Phase::kHold);
            return m.Enter(m.DrawFrame(engine, start, true, false));
        case Phase::kWarm:
            if (m.WarmNewScene(engine, start)) return m.Enter(Phase::kWarm);
            return m.Enter(m.DrawFrame(engine, start, false, false));
        case Phase::kFirstFrame:
            if (m.band < kPredrawBands && m.DrawFirstFrameBand()) {
                return m.Enter(Phase::kFirstFrame);
            }
            return m.Enter(m.DrawFrame(engine, start, false, m.band == kPredrawBands));
    }
}

void SdlRenderer::SetHoldNewScenes(bool on) {
    impl_->holdNewScenes = on;
}

bool SdlRenderer::Held() const {
    return impl_->showsLast;
}

void SdlRenderer::SetDrawChangesOnly(bool on) {
    impl_->changesOnly = on && SDL_RenderTargetSupported(impl_->renderer);
    impl_->viewHoldsLast = false;
}

int SdlRenderer::TextRenders() const {
    return impl_->texts.Renders();
}
int SdlRenderer::TextureLoads() const {
    return impl_->textures.Loads();
}
size_t SdlRenderer::InBackground() const {
    return impl_->textures.InBackground();
}
int SdlRenderer::TexturesMade() const {
    return impl_->textures.Made() + impl_->texts.Made();
}
int SdlRenderer::SpriteTexturesHeld() const {
    return impl_->textures.Resident();
}
size_t SdlRenderer::SpriteTextureBytes() const {
    return impl_->textures.ResidentBytes();
}

}  // namespace pd

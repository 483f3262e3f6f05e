/*
 * Plays the whole game through the input, at most one tap or key press per Drive call. Each scan
 * of the reachable buttons leads to a popup answer, a turn of the match player or the front step
 * of a text plan. Plans are made on entering MainMenu and when a round ends. A tap or back only
 * presses; the next Drive releases it and starts a pause, which gives the UI time to react. A
 * scene change drops the plan and the match player.
 */
#include "game/WholeGameAutoplay.h"

#include <algorithm>

#include "common/PrefKeys.h"
#include "match/BallGenerate.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Button.h"
#include "platform/render/RectTransform.h"
#include "platform/render/Text.h"
#include "platform/render/UiSystem.h"
#include "shop/Store.h"

namespace pd {

namespace {

constexpr double kPause = 0.35;       // a person's pause between two taps, game seconds
constexpr double kStepPatience = 12;  // a step whose button never shows is given up

// What a player answers on each popup, by button name: agree, accept, not now, close, no.
// Only popups put these on top, so seeing one reachable means its popup is open.
const char* const kAnswers[] = {"NewerSaveOkBtn", "YesAgreed",   "PrivacyLinkAgreeBtn",
                                "Accept",         "PrivacyOkay", "OKBtn",
                                "NotNow",         "Ok",          "Continue",
                                "Close",          "NoButton",    "YesWatchVideo"};

bool Named(const std::string& name, const char* prefix) {
    return name.rfind(prefix, 0) == 0;
}

}  // namespace

void WholeGameAutoplay::Note(const std::string& line) {
    engine_.GetLog().Info("autoplay: " + line);
}

std::vector<WholeGameAutoplay::Reachable> WholeGameAutoplay::ReachableButtons() const {
    std::vector<Reachable> out;
    // One walk of the UI answers for every button: nothing moves while they are looked at.
    const std::vector<UiSystem::Target> targets = engine_.Ui().Targets();
    for (Component* c : engine_.GetScene().ComponentsOf<Button>()) {
        auto& b = static_cast<Button&>(*c);
        SceneObject& o = b.Object();
        if (!o.ActiveInHierarchy() || !b.IsEnabled() || !b.IsInteractable()) continue;
        auto* rt = o.GetComponent<RectTransform>();
        if (!rt) continue;
        const Vec2 centre = rt->ScreenRect().Center();
        // Only what a finger on that point would really press counts.
        if (UiSystem::ButtonAt(targets, centre) != &b) continue;
        out.push_back({o.Name(), &b, centre});
    }
    return out;
}

// The first match wins if names repeat. The pointer leads into all and must not outlive it; null
// means not pressable now.
const WholeGameAutoplay::Reachable* WholeGameAutoplay::FindReachable(
    const std::vector<Reachable>& all, const std::string& name) const {
    for (const Reachable& r : all) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

// Only puts the finger down: tapping_ makes the next Drive lift it before it does anything else.
void WholeGameAutoplay::Tap(const Reachable& target, const std::string& why) {
    Note(why);
    engine_.GetInput().Press(target.centre);
    tapping_ = true;
}

// The order of kAnswers is the priority: with NoButton and YesWatchVideo both reachable, NoButton
// is tapped.
bool WholeGameAutoplay::AnswerPopup(const std::vector<Reachable>& all) {
    for (const char* answer : kAnswers) {
        if (const Reachable* r = FindReachable(all, answer)) {
            Tap(*r, std::string("answer ") + answer);
            return true;
        }
    }
    return false;
}

// The first visit plans only PlayBtn, so a match comes before any shopping. Range leaves out its
// upper bound: Range(0, 3) gives 0, 1 or 2.
void WholeGameAutoplay::PlanMenuVisit() {
    plan_.clear();
    if (menuVisits_ > 0) {
        plan_.push_back("tap ShopBtn");
        for (int tab = 0; tab < 3; ++tab) plan_.push_back("shop " + std::to_string(tab));
        if (random_.Range(0, 3) == 0)
            plan_.push_back("video " + std::to_string(random_.Range(0, 3)));
        plan_.push_back("tap PanalClose");
        if (random_.Range(0, 2) == 0) {
            plan_.push_back("tap SettingsBtn");
            plan_.push_back(random_.Range(0, 2) == 0 ? "tap BGSoundOnOff" : "tap SoundOnOff");
            plan_.push_back("tap MaskingImage");
        }
        if (random_.Range(0, 3) == 0) plan_.push_back("back");
    }
    plan_.push_back("tap PlayBtn");
    ++menuVisits_;
}

// Runs once per game over. With roundsPerMatch_ at 3, round 1 plans the settings visit, round 2
// leaves the plan empty so the match player starts the next round, and round 3 plans HomeButton.
void WholeGameAutoplay::PlanMatchBreak() {
    plan_.clear();
    if (!brokeThisMatch_) {
        brokeThisMatch_ = true;
        plan_.push_back("tap SettingsBtn");
        if (random_.Range(0, 2) == 0) plan_.push_back("tap SoundOnOff");
        plan_.push_back("tap MaskingImage");
    }
    if (roundsThisMatch_ >= roundsPerMatch_) plan_.push_back("tap HomeButton");
}

// False keeps the step in the plan, because its tab was just tapped or is still awaited; true ends
// it, even with nothing bought or selected.
bool WholeGameAutoplay::Shop(int tab, const std::vector<Reachable>& all) {
    const std::vector<Component*>& stores = engine_.GetScene().ComponentsOf<Store>();
    if (stores.empty()) return true;
    auto* store = static_cast<Store*>(stores.back());
    static const char* const kTabs[] = {"BallTab", "CannonTab", "PaddleTab"};
    SceneObject* panel = tab < static_cast<int>(store->ShopPanels.size())
                             ? store->ShopPanels[static_cast<size_t>(tab)].Get()
                             : nullptr;
    if (!panel || !panel->ActiveInHierarchy()) {
        if (const Reachable* r = FindReachable(all, kTabs[tab])) {
            Tap(*r, std::string("open the ") + kTabs[tab]);
            return false;
        }
        return engine_.Time().unscaledTime - stepSince_ > kStepPatience;
    }
    // The cheapest skin the stars pay for; else a different owned one to wear.
    const int stars = engine_.Prefs().GetInt(PrefKeys::Stars);
    const Reachable* buy = nullptr;
    int buyPrice = 0;
    std::vector<const Reachable*> owned;
    for (const Reachable& r : all) {
        SceneObject& item = r.button->Object();
        if (store->FindItem(r.name) != &item) continue;
        // Items of other tabs are hidden, so a reachable item belongs to this one.
        if (engine_.Prefs().GetInt(r.name) == 1) {
            owned.push_back(&r);
            continue;
        }
        // The price is read from the first child of the second child, so both counts are checked
        // before Child is called.
        if (item.ChildCount() < 2 || item.Child(1)->ChildCount() == 0) continue;
        auto* priceText = item.Child(1)->Child(0)->GetComponent<Text>();
        const auto price = priceText ? Store::ParsePrice(priceText->text) : std::nullopt;
        if (!price || *price > stars) continue;
        // With 50 stars and prices 80, 30 and 40, 80 is skipped above, 30 is kept and 40 is not
        // lower, so 30 is bought. At equal prices the first found stays.
        if (!buy || *price < buyPrice) buy = &r, buyPrice = *price;
    }
    if (buy) {
        Tap(*buy, "buy " + buy->name + " for " + std::to_string(buyPrice));
    } else if (!owned.empty()) {
        const Reachable* pick =
            owned[static_cast<size_t>(random_.Range(0, static_cast<int>(owned.size())))];
        Tap(*pick, "select " + pick->name);
    }
    return true;
}

// Any reachable offer will do, whatever its tab; tab matters only when none is in view. Then the
// tab is tapped, again if need be, during the step's first second, after which the step ends
// without a request.
bool WholeGameAutoplay::AskForVideo(int tab, const std::vector<Reachable>& all) {
    static const char* const kTabs[] = {"BallTab", "CannonTab", "PaddleTab"};
    std::vector<const Reachable*> offers;
    for (const Reachable& r : all) {
        if (r.name.find("VideoBtn") != std::string::npos) offers.push_back(&r);
    }
    if (offers.empty()) {
        if (const Reachable* r = FindReachable(all, kTabs[tab])) {
            if (engine_.Time().unscaledTime - stepSince_ < 1.0) {
                Tap(*r, std::string("open the ") + kTabs[tab]);
                return false;
            }
        }
        return true;
    }
    const Reachable* pick =
        offers[static_cast<size_t>(random_.Range(0, static_cast<int>(offers.size())))];
    Tap(*pick, "ask for a video for " + pick->name);
    return true;
}

// "shop 2" becomes Shop(2); stoi throws if the argument is no number. An unknown step counts as
// done, so it cannot block the plan.
bool WholeGameAutoplay::RunStep(const std::string& step, const std::vector<Reachable>& all) {
    if (Named(step, "tap ")) {
        const std::string name = step.substr(4);
        if (const Reachable* r = FindReachable(all, name)) {
            Tap(*r, "press " + name);
            return true;
        }
        // Time spent on popups counts too, since answering them does not move stepSince_.
        if (engine_.Time().unscaledTime - stepSince_ > kStepPatience) {
            Note("gave up waiting for " + name);
            return true;
        }
        return false;
    }
    if (Named(step, "shop ")) return Shop(std::stoi(step.substr(5)), all);
    if (Named(step, "video ")) return AskForVideo(std::stoi(step.substr(6)), all);
    if (step == "back") {
        Note("press back");
        engine_.GetInput().Back(true);
        backDown_ = true;
        return true;
    }
    return true;
}

void WholeGameAutoplay::Drive() {
    Input& input = engine_.GetInput();
    const double now = engine_.Time().unscaledTime;
    // Comes before the scene check, so the finger is lifted even when the tap brought in a new
    // scene.
    if (tapping_) {
        input.Release();
        tapping_ = false;
        nextActionAt_ = now + kPause;
        return;
    }
    if (backDown_) {
        input.Back(false);
        backDown_ = false;
        nextActionAt_ = now + kPause;
        return;
    }
    Scene& scene = engine_.GetScene();
    if (&scene != scene_ || scene.Name() != sceneName_) {
        scene_ = &scene;
        sceneName_ = scene.Name();
        // The match player caches objects and components of its scene, so each GamePlay gets a new
        // one.
        match_.reset();
        plan_.clear();
        stepSince_ = now;
        nextActionAt_ = now + kPause;
        if (sceneName_ == "MainMenu") {
            PlanMenuVisit();
        } else if (sceneName_ == "GamePlay") {
            ++matches_;
            roundsThisMatch_ = 0;
            gameOver_ = false;
            brokeThisMatch_ = false;
            roundsPerMatch_ = 2 + random_.Range(0, 2);
            match_ = std::make_unique<Autoplay>(engine_);
            const PrefStore& prefs = engine_.Prefs();
            Note("match " + std::to_string(matches_) + " with ball " +
                 std::to_string(prefs.GetInt(PrefKeys::BallColor)) + ", cannon " +
                 std::to_string(prefs.GetInt(PrefKeys::CannonColor)) + ", paddle " +
                 std::to_string(prefs.GetInt(PrefKeys::PaddleColor)));
        }
    }
    // The pause holds back taps, not the rally: without a plan the paddle keeps following the
    // ball.
    if (now < nextActionAt_) {
        if (match_ && plan_.empty()) match_->Drive();
        return;
    }
    // Mid-rally the buttons are looked at now and then only: the scan walks every component.
    if (match_ && plan_.empty() && !gameOver_ && now < nextScanAt_) {
        match_->Drive();
        return;
    }
    // The half second spares only a running rally; menus, plans and game overs scan on each call
    // that gets here.
    nextScanAt_ = now + 0.5;
    const std::vector<Reachable> all = ReachableButtons();
    bool popupShown = false;
    for (const char* answer : kAnswers) popupShown = popupShown || FindReachable(all, answer);
    if (popupShown) {
        // LetGo also clears the match player's own record of holding, so it later presses anew
        // instead of moving a lifted finger. The finger must be up before the answer's press.
        if (match_)
            match_->LetGo();
        else if (input.TouchHeld())
            input.Release();
        AnswerPopup(all);
        return;
    }
    if (match_) {
        SceneObject* launcherObject = scene.Find("BallGenerate");
        auto* launcher = launcherObject ? launcherObject->GetComponent<BallGenerate>() : nullptr;
        const bool over = launcher && !launcher->IsEnabled();
        // Only the change to game over counts a round; gameOver_ keeps later calls from counting
        // it again.
        if (over && !gameOver_) {
            ++roundsThisMatch_;
            Note("round " + std::to_string(roundsThisMatch_) + " of match " +
                 std::to_string(matches_) + " over");
            match_->LetGo();
            PlanMatchBreak();
            stepSince_ = now;
        }
        gameOver_ = over;
        // While a plan is pending the match player is not driven, as its tap after a game over
        // would start the next round in the middle of the plan.
        if (plan_.empty()) {
            match_->Drive();
            return;
        }
    }
    if (plan_.empty()) return;
    if (RunStep(plan_.front(), all)) {
        // Done or given up, the step makes way and the next one gets its full patience.
        plan_.erase(plan_.begin());
        stepSince_ = now;
    }
}

}  // namespace pd

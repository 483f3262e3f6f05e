#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/Autoplay.h"
#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"

namespace pd {

class Button;

// The built-in player from a normal start: it answers the popups a player meets, plays a few
// rounds of each match with the match player, goes home, shops, sometimes asks for a video
// skin, flips the sound switches and plays again. It acts only through the input: taps on the
// centres of buttons the touch would really reach, and the back key.
class WholeGameAutoplay : public InputDriver {
public:
    explicit WholeGameAutoplay(Engine& engine)
        : engine_(engine), random_(engine.Config().seed * 104729 + 3) {}
    void Drive() override;

private:
    struct Reachable {
        std::string name;
        Button* button;
        Vec2 centre;
    };
    std::vector<Reachable> ReachableButtons() const;
    const Reachable* FindReachable(const std::vector<Reachable>& all,
                                   const std::string& name) const;
    void Tap(const Reachable& target, const std::string& why);
    bool AnswerPopup(const std::vector<Reachable>& all);
    void PlanMenuVisit();
    void PlanMatchBreak();
    // One planned step; true once it is done (or given up).
    bool RunStep(const std::string& step, const std::vector<Reachable>& all);
    bool Shop(int tab, const std::vector<Reachable>& all);
    bool AskForVideo(int tab, const std::vector<Reachable>& all);
    void Note(const std::string& line);

    Engine& engine_;
    Random random_;
    std::unique_ptr<Autoplay> match_;
    const Scene* scene_ = nullptr;
    std::string sceneName_;
    std::vector<std::string> plan_;
    double stepSince_ = 0;
    double nextActionAt_ = 0;
    double nextScanAt_ = 0;
    bool tapping_ = false;
    bool backDown_ = false;
    bool gameOver_ = false;
    int menuVisits_ = 0;
    int matches_ = 0;
    int roundsThisMatch_ = 0;
    int roundsPerMatch_ = 2;
    bool brokeThisMatch_ = false;
};

}  // namespace pd

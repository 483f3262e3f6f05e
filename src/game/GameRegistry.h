#pragma once
#include "platform/app/App.h"

namespace pd {

class Engine;
class Runtime;

// Registers the game's components and class-wide counters with an engine.
void RegisterGame(Engine& engine);
// Lets the built-in player play (--autoplay).
void StartAutoplay(Runtime& runtime);
// The game as the app sees it: its name, data folder, help line and own options. `autoplay`
// receives --autoplay and must outlive the run.
GameInfo DescribeGame(bool& autoplay);

}  // namespace pd

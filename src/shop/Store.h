#pragma once

namespace pd {

class Engine;

// The shop. For now only its class-wide selection numbers, which the match's log lines read.
class Store {
public:
    static int BallNum;
    static int CannonNum;

    static void RegisterCounters(Engine& engine);
};

}  // namespace pd

#pragma once
#include "common/StoreSelection.h"

namespace pd {

class Engine;

// The shop. For now only its class-wide selection numbers, which the match's log lines read.
class Store : public StoreSelection {
public:
    static void RegisterCounters(Engine& engine);
};

}  // namespace pd

#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// Shows a saved number (the star total, the best score) on its object's text when it starts.
class PrefNumber : public Component {
public:
    std::string key;
    std::string prefix;

    void Start() override;
    static void Describe(ComponentSchema<PrefNumber>& s);
};

}  // namespace pd

#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/SceneDef.h"

namespace pd {

// The sprite files a scene definition names, those of the templates it refers to included,
// each once, in the order the file gives them. What a component picks by code at run time is
// not among them.
std::vector<std::string> SpritePathsOf(
    const SceneDef& def,
    const std::unordered_map<std::string, std::shared_ptr<const ObjectDef>>& templates);

}  // namespace pd

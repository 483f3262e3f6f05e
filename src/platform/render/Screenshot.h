#pragma once
#include <string>

struct SDL_Renderer;

namespace pd {

// Writes what the renderer has drawn (its viewport) to a PNG; on failure, false and the
// reason in `error`.
bool SaveScreenshot(SDL_Renderer* renderer, const std::string& pngPath, std::string& error);

}  // namespace pd

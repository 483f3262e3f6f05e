#pragma once
#include <SDL.h>

#include <string>

namespace pd {

// A PNG read straight into an ARGB8888 surface: libpng's row transforms put the bytes in that
// order, with no decoded copy in between, which is what a large picture's first frame waits
// for. Null when the file is missing or unreadable. hasAlpha, if given, tells whether the file
// has transparency at all. Safe on any thread.
SDL_Surface* ReadPngArgb(const std::string& file, bool* hasAlpha = nullptr);

// A left-right mirror of an ARGB8888 surface.
SDL_Surface* MirroredArgb(SDL_Surface* src);

}  // namespace pd

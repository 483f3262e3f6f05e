// The graphics driver's share of a windowed run: the game's own window and renderer, opened by
// the same code and so on the same driver, with nothing drawn but a clear, presented at 60
// frames a second for the given seconds. Its peak RSS is subtracted from the game's.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/app/Window.h"
#include "platform/core/Log.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    pd::Log log;
    std::string error;
    {
        auto window = pd::Window::Open("baseline", log, error);
        if (!window) {
            std::fprintf(stderr, "bench_sdl_window: %s\n", error.c_str());
            return 1;
        }
        const Uint64 start = SDL_GetTicks64();
        while (static_cast<double>(SDL_GetTicks64() - start) < seconds * 1000.0) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            window->BeginFrame();
            window->Present();
            SDL_Delay(16);
        }
    }
    SDL_Quit();
    return 0;
}

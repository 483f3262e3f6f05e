/*
 * Hands the game's description to the app runner and exits with its result.
 */
#include "game/GameRegistry.h"
#include "platform/app/App.h"

int main(int argc, char** argv) {
    bool autoplay = false;
    return pd::RunApp(argc, argv, pd::DescribeGame(autoplay));
}

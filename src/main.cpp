#include "game/GameRegistry.h"
#include "platform/app/App.h"

int main(int argc, char** argv) {
    return pd::RunApp(argc, argv, pd::RegisterGame);
}

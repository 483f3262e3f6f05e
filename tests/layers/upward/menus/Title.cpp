// Reaches the match by a path relative to this file.
#include "../match/Launcher.h"

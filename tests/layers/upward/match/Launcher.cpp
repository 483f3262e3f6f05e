#include "match/Launcher.h"
#include "shop/Store.h"

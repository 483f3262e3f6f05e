#include "common/PrefKeys.h"
#include "platform/render/Sprite.h"

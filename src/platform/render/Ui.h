#pragma once
// The UI components together, for code that uses several of them.
#include "platform/render/Button.h"
#include "platform/render/Canvas.h"
#include "platform/render/Image.h"
#include "platform/render/RectTransform.h"
#include "platform/render/Text.h"
#include "platform/render/UiSystem.h"

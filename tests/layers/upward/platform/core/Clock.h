#pragma once
#include "platform/app/Runtime.h"

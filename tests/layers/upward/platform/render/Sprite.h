#pragma once
// Sprite of the layer check fixture

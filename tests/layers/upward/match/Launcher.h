#pragma once
// Launcher of the layer check fixture

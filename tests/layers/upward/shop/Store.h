#pragma once
// Store of the layer check fixture

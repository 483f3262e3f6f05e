#pragma once
// Runtime of the layer check fixture

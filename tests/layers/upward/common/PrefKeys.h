#pragma once
// PrefKeys of the layer check fixture

#pragma once
#include <nlohmann/json_fwd.hpp>

namespace pd {

// The JSON of scene files and state dumps: keys keep the order they were written in. Headers
// that only name it include this; the code that reads or writes it includes the full header.
using Json = nlohmann::ordered_json;

}  // namespace pd

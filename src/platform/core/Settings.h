#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>  // its callers read the value it returns
#include <string>

#include "platform/core/JsonFwd.h"

namespace pd {

class Log;

// Far beyond any real settings file; a larger one is refused unread.
inline constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// Reads a settings file (assets/settings.json, or the data folder's override). What cannot be
// used is reported and left out, so a bad entry never takes the rest of the file with it:
// text that is not a JSON object is ignored whole, an unknown key is ignored with a warning,
// and a link whose scheme is not http, https or market is dropped with an error.
Json ReadSettings(const std::string& text, const std::string& file, Log& log);

// True for the links the game may open: http, https and the store's market scheme, each with
// something after "//", and nothing a shell or a log line could read as a break: no spaces,
// no control characters.
bool IsAllowedLink(const std::string& url);

}  // namespace pd

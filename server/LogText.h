#pragma once
#include <string>
#include <string_view>

namespace scores {

// Text that came from outside (names, paths, reasons), made safe for one log line: newlines,
// tabs and other control bytes become escapes, a backslash is doubled so an escape cannot be
// forged, and what runs past maxBytes is cut and marked.
std::string EscapeLogText(std::string_view text, size_t maxBytes = 256);

// A line of the service's log on stderr, with the time in UTC; lines of several threads do not
// interleave.
void LogLine(std::string_view text);

}  // namespace scores

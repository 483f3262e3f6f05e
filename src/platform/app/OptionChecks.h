#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pd {

// What the command line may ask for and the game can honour. Each returns "" when the value is
// fine, otherwise the message for the player.

// A year of game time: beyond that a frame count no longer fits the loop's arithmetic well,
// and no run means it.
inline constexpr double kMaxRunSeconds = 365.0 * 24 * 3600;

// A finite number of seconds in (0, a year] (or [0, a year] when zero is allowed).
std::string CheckSeconds(const std::string& option, double seconds, bool zeroAllowed);

// A seed is a whole number from 0 to 2^64 - 1, written in decimal.
std::optional<uint64_t> ParseSeed(const std::string& text, std::string& error);

// --window-size WIDTHxHEIGHT: whole pixels from 64 to 16384 each.
std::string ParseWindowSize(const std::string& text, int& width, int& height);

// An output (--log, --dump-state, --screenshot, --record) is judged where it lands: not in the
// data folder or below it (by the folder's identity, however the path spells it), not one of
// its files under another name (a hard link), not through a link at its own name (dangling or
// not), not a folder. The data folder must exist by then. A folder that cannot be opened yet
// passes here: writing there fails later and says so.
std::string CheckOutputPath(const std::string& option, const std::filesystem::path& out,
                            const std::filesystem::path& dataDir);

}  // namespace pd

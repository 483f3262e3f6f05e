#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/prefs/PrefValue.h"

namespace pd {

// The text of prefs.json:
//   {
//     "format": 1,
//     "values": {
//       "bestScore": {"i": 1200},
//       "musicVolume": {"f": 0.8}
//     }
//   }
// Values live under "values" so no key can ever clash with "format".
inline constexpr int kPrefFormatVersion = 1;
inline constexpr std::size_t kMaxPrefKeyBytes = 256;
inline constexpr std::size_t kMaxPrefFileBytes = 1 << 20;  // far beyond any real save
// The most values a store holds: at the longest key, every byte escaped, and the longest
// number, they still make a file the reader takes, so every store that loads can be saved.
inline constexpr std::size_t kMaxPrefKeys = 512;
inline constexpr std::size_t kMaxEncodedPrefEntryBytes =
    6 + (2 + 6 * kMaxPrefKeyBytes) + 8 + 32 + 1;  // ",\n    " "key" ": {\"f\": " number "}"
static_assert(64 + kMaxPrefKeys * kMaxEncodedPrefEntryBytes <= kMaxPrefFileBytes);

// 1 to kMaxPrefKeyBytes bytes of valid UTF-8: anything else could not be read back.
bool IsValidPrefKey(std::string_view key);
// The one bound on the number of values, for the file read and for a key added.
inline bool PrefCountFits(std::size_t count) {
    return count <= kMaxPrefKeys;
}

// Floats are written in their shortest form that reads back to the very same float.
std::string EncodePrefs(const PrefEntries& entries);

struct PrefDecodeResult {
    enum class Status {
        Ok,
        Bad,    // unreadable: reason says why
        Newer,  // a later format this build does not know; must be left alone
    };
    Status status = Status::Bad;
    std::string reason;
    PrefEntries entries;  // only when Ok
};

// Never throws; rejects the whole text on the first fault so a half-read file is never used.
PrefDecodeResult DecodePrefs(std::string_view text);

// A key as it may appear in a log line: escaped and cut short.
std::string KeyForLog(std::string_view key);

}  // namespace pd

#pragma once
#include <string>
#include <string_view>

namespace scores {

// A new account token: 32 bytes from the kernel's random source, as 64 hex digits. Throws when
// the source cannot be read (the service then refuses to make accounts rather than weak ones).
std::string NewToken();

// SHA-256 of the text, as 64 hex digits: how tokens and proofs are kept.
std::string Sha256Hex(std::string_view text);

// Four random digits for a new account's name ("Player 4821").
int RandomNameNumber();

}  // namespace scores

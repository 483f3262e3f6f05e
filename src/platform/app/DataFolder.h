#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace pd {

// Where the player's data lives. Always an absolute path, so no working folder a run starts in
// can move the player's stars, and a run never falls back to / or to the current folder.

// The per-user folder "<base>/<name>/<name>": base is XDG_DATA_HOME when it is absolute, else
// HOME + "/.local/share" when HOME is absolute, else the same under the home the password
// database gives for this user. Empty and relative values count as unset. The folders it makes
// are the user's alone (0700). Empty, with `error` saying why, when there is no such base.
// `getenv` stands in for the process's environment in tests.
std::filesystem::path DefaultDataFolder(
    const std::string& name, std::string& error,
    const std::function<const char*(const char*)>& getenv = nullptr);

// --data-dir as given: it must not be empty, and a relative one is made absolute against the
// working folder of the start. "" when fine, otherwise the message for the player.
std::string AbsoluteDataDir(const std::string& given, std::filesystem::path& out);

}  // namespace pd

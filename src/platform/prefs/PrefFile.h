#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pd {

// The disk side of the preference store, plain POSIX so every failure has an errno to report.
// Safe to call from any thread.

struct PrefFileRead {
    enum class Status { Ok, Missing, TooLarge, Error };
    Status status = Status::Error;
    std::string bytes;  // when Ok
    std::string error;  // when Error
};

// Reads at most maxBytes; a longer file is TooLarge and is not read into memory.
PrefFileRead ReadPrefFile(const std::filesystem::path& file, std::size_t maxBytes);

// Replaces `file` so that after a crash or power cut it holds either the old bytes or the new,
// never a mix: write a temporary beside it, fsync, rename over, fsync the folder.
// Creates the folder if it is missing. Returns "" on success, otherwise why it failed.
std::string WritePrefFileDurably(const std::filesystem::path& file, std::string_view bytes);

// Renames `file` to the first unused "<file>.bad-<N>" and returns that path, or an empty path
// with `error` set. The bytes are never touched.
std::filesystem::path KeepPrefFileAside(const std::filesystem::path& file, std::string& error);

// strerror text without strerror's shared buffer: the writer thread calls this.
std::string ErrnoText(int err);

}  // namespace pd

#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pd {

// The files the game reads from outside and the ones it replaces, plain POSIX so every failure
// has an errno to report. Nothing here waits on a FIFO or a device, reads without a limit, or
// writes through a link. Safe to call from any thread.

struct FileRead {
    enum class Status {
        Ok,
        Missing,     // nothing at that path
        TooLarge,    // a regular file longer than the limit; not read into memory
        NotRegular,  // a folder, a FIFO, a device, a socket
        Error        // it is there but cannot be read: permissions, a link loop, an I/O error
    };
    Status status = Status::Error;
    std::string bytes;  // when Ok
    std::string error;  // why, for every status but Ok and Missing
};

// Opens `file` without blocking (a FIFO or a device never stalls the caller), and reads it only
// when it is a regular file of at most maxBytes.
FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes);
// ReadRegularFile's verdict as one clause ("it is a folder, a FIFO or a device ..."), or "" for
// Ok and Missing.
std::string DescribeReadFailure(const FileRead& read);

// Replaces `file` so that after a crash or power cut it holds either the old bytes or the new,
// never a mix: a fresh temporary "<file>.tmp-XXXXXX" beside it (created exclusively, so no link
// or FIFO planted there is ever opened), fsync, rename over, fsync of the folder. Creates the
// folder if it is missing. Returns "" on success, otherwise why it failed.
std::string WriteFileDurably(const std::filesystem::path& file, std::string_view bytes);

// Writes `bytes` as the whole of `file` (an output the player named: a log, a dump, a picture),
// creating or truncating it. Opened without blocking, so a FIFO with no reader is an error,
// not a hang; every short write and the close are checked, so a full disk is reported.
// Returns "" on success, otherwise why it failed.
std::string WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporaries a killed run left beside `file`: anything named "<file>.tmp…".
// Links are removed, never followed. Only for a folder this process holds the lock of.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Renames `file` to the first unused "<file>.bad-<N>" and returns that path, or an empty path
// with `error` set. The bytes are never touched.
std::filesystem::path KeepFileAside(const std::filesystem::path& file, std::string& error);

// strerror text without strerror's shared buffer: writer threads call this.
std::string ErrnoText(int err);

}  // namespace pd

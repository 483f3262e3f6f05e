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
// not a hang; never through a link at the file's own name (a dangling one included); every
// short write and the close are checked, so a full disk is reported.
// Returns "" on success, otherwise why it failed.
std::string WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

// An output the player named is judged where it lands, not by how its path reads. Its folder
// (the path's links on the way followed) is opened first, and the file is then opened in that
// very folder: so the verdict holds for the folder the bytes go to, whatever links or renames
// the path went through.
struct OutputVerdict {
    enum class Kind {
        Ok,
        InDataFolder,  // the folder is `dataDir` or below it, or the file is one of its files
        Link,          // a link sits at the file's own name: it is never written through
        Folder,        // the name is a folder ("", ".", ".." or an existing one)
        NoFolder,      // its folder cannot be opened (yet): nothing can be judged or written
    };
    Kind kind = Kind::Ok;
    std::string error;  // why, for all but Ok
};
// Judges `file` without creating or changing anything. The data folder must exist to be told
// apart; while it does not, only the link and folder rules apply.
OutputVerdict CheckOutputFile(const std::filesystem::path& file,
                              const std::filesystem::path& dataDir);
// Judges `file` as CheckOutputFile does and opens it for writing in the folder it judged:
// created (0644) or truncated, without blocking on a FIFO with no reader, the descriptor in
// blocking mode again. -1 and `error` when refused or when it cannot be opened.
int OpenOutputFile(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                   std::string& error);
// WriteWholeFile through OpenOutputFile.
std::string WriteOutputFile(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                            std::string_view bytes);

// Removes the temporaries a killed run left beside `file`: anything named "<file>.tmp…".
// Links are removed, never followed. Only for a folder this process holds the lock of.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Renames `file` to the first unused "<file>.bad-<N>" and returns that path, or an empty path
// with `error` set. The bytes are never touched.
std::filesystem::path KeepFileAside(const std::filesystem::path& file, std::string& error);

// strerror text without strerror's shared buffer: writer threads call this.
std::string ErrnoText(int err);

}  // namespace pd

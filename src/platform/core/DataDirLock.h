#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace pd {

// One game per data folder. An advisory lock (flock) on "<dir>/game.lock", held for as long as
// this object lives: the system drops it when the process dies however it dies, so a killed
// run never leaves a stale lock behind. The file holds the holder's process id, for the
// message a second copy shows.
class DataDirLock {
public:
    enum class Result { Locked, HeldByAnother, Failed };

    // Creates the folder if it is missing. On anything but Locked, null and the reason.
    static std::unique_ptr<DataDirLock> Acquire(const std::filesystem::path& dir, Result& result,
                                                std::string& error);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    static std::filesystem::path LockFile(const std::filesystem::path& dir);

private:
    explicit DataDirLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace pd

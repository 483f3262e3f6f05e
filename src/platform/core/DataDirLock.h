#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace pd {

// One game per data folder. An advisory lock (flock) on the folder's own descriptor, held for as
// long as this object lives: nothing planted in the folder (a file, a folder, a link or a FIFO
// at any name) and nothing deleted from it can stand in for the lock or lift it, and the system
// drops it when the process dies however it dies, so a killed run never leaves a stale lock.
// A second copy names the holder's process from the system's table of locks where it can.
class DataDirLock {
public:
    enum class Result { Locked, HeldByAnother, Failed };

    // Creates the folder if it is missing. On anything but Locked, null and the reason.
    static std::unique_ptr<DataDirLock> Acquire(const std::filesystem::path& dir, Result& result,
                                                std::string& error);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    explicit DataDirLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace pd

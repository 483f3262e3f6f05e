/*
 * Creates the folder if needed, opens it and takes an exclusive flock on that descriptor, which
 * the returned object owns until its destructor closes it. If another holder has the lock, the
 * folder's device and inode are looked up in /proc/locks, only to add a process number to the
 * message. The outcome itself rests on flock alone.
 */
#include "platform/core/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/FileIo.h"
#include "platform/core/Log.h"

namespace pd {

namespace {

// The process holding a flock on the file `st` names, from /proc/locks
// ("1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234567 0 EOF"); 0 where the system does not say.
long FlockHolder(const struct stat& st) {
    std::ifstream locks("/proc/locks");
    char id[64];
    // Must match the table's text exactly: device numbers in hex, inode in decimal, so major 253,
    // minor 1, inode 1234567 gives "fd:01:1234567".
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, type, mode, access, dev;
        long pid = 0;
        if (!(words >> number >> type) || type != "FLOCK") continue;  // "->" lines wait
        if (words >> mode >> access >> pid >> dev && dev == id && pid > 0) return pid;
    }
    return 0;
}

}  // namespace

std::unique_ptr<DataDirLock> DataDirLock::Acquire(const std::filesystem::path& dir, Result& result,
                                                  std::string& error) {
    // Set first, so the early failure returns only need to fill in the error.
    result = Result::Failed;
    const std::string shown = EscapeForLog(dir.string());
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create the data folder " + shown + ": " + ErrnoText(ec.value());
        return nullptr;
    }
    // The folder itself, a link to it followed: whatever name reaches it, it is one lock.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the data folder " + shown + " to lock it: " + ErrnoText(errno);
        return nullptr;
    }
    // Owns the descriptor from here on, so the failure return below closes it too.
    std::unique_ptr<DataDirLock> lock(new DataDirLock(fd));
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; a call
    // interrupted by a signal is retried.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) {
            result = Result::HeldByAnother;
            struct stat st {};
            const long pid = ::fstat(fd, &st) == 0 ? FlockHolder(st) : 0;
            error = "another copy of the game" +
                    (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                    " is using the data folder " + shown;
        } else {
            error = "cannot lock the data folder " + shown + ": " + ErrnoText(errno);
        }
        return nullptr;
    }
    result = Result::Locked;
    return lock;
}

DataDirLock::~DataDirLock() {
    // Closing the last descriptor of this open folder releases the flock, so no explicit unlock is
    // needed.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace pd

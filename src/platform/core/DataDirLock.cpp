/*
 * Keeps a second process out of a data folder with an exclusive, non-blocking flock. Acquire makes
 * the folder, opens the file, checks its kind, takes the lock and only then writes the process id.
 * The returned object owns the descriptor, and closing it gives up the lock.
 */
#include "platform/core/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/core/FileIo.h"

namespace pd {

std::filesystem::path DataDirLock::LockFile(const std::filesystem::path& dir) {
    return dir / "game.lock";
}

std::unique_ptr<DataDirLock> DataDirLock::Acquire(const std::filesystem::path& dir, Result& result,
                                                  std::string& error) {
    result = Result::Failed;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create the data folder " + dir.string() + ": " + ErrnoText(ec.value());
        return nullptr;
    }
    const std::filesystem::path file = LockFile(dir);
    // No link is followed and no FIFO waited on: the lock file is ours to make.
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = "cannot open the lock file " + file.string() + ": " + ErrnoText(errno);
        return nullptr;
    }
    // From here the object owns the descriptor, so every later return of null closes it.
    std::unique_ptr<DataDirLock> lock(new DataDirLock(fd));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the lock file " + file.string() + " is not a regular file";
        return nullptr;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A signal interrupted the call, which says nothing about the lock: try again.
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) {
            result = Result::HeldByAnother;
            char buf[32] = {};
            const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
            std::string pid = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
            // The id is shown only if it is all digits: "4312\n" is trimmed to "4312" and named,
            // while an empty file leaves the process out of the message.
            const bool digits = !pid.empty() && pid.find_first_not_of("0123456789") == pid.npos;
            error = "another copy of the game" + (digits ? " (process " + pid + ")" : "") +
                    " is using the data folder " + dir.string();
        } else {
            error = "cannot lock " + file.string() + ": " + ErrnoText(errno);
        }
        return nullptr;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Written only under the lock, and emptied first: "789\n" over "123456\n" would otherwise
    // leave "56\n" behind it. A failure is ignored, since the id serves only the message.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    result = Result::Locked;
    return lock;
}

DataDirLock::~DataDirLock() {
    // The file stays on disk: if it were removed, one process could hold the old file while
    // another locked a new one of the same name.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace pd

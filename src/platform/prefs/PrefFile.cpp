#include "platform/prefs/PrefFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pd {

namespace {

// strerror_r is the XSI int version or the GNU char* version depending on the C library.
[[maybe_unused]] const char* PickErrorText(int result, const char* buf) {
    return result == 0 ? buf : "unknown error";
}
[[maybe_unused]] const char* PickErrorText(const char* result, const char*) {
    return result;
}

// Closes on every path out of the writer, including the failures.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Returns close()'s result: on some file systems that is where a write error shows up.
    int Close() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

std::string Failure(std::string_view what, const std::filesystem::path& path, int err) {
    std::string text(what);
    text += ' ';
    text += path.string();
    text += ": ";
    text += ErrnoText(err);
    return text;
}

}  // namespace

std::string ErrnoText(int err) {
    char buf[256] = {};
    return PickErrorText(strerror_r(err, buf, sizeof buf), buf);
}

PrefFileRead ReadPrefFile(const std::filesystem::path& file, std::size_t maxBytes) {
    PrefFileRead result;
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) {
            result.status = PrefFileRead::Status::Missing;
        } else {
            result.error = "cannot open it: " + ErrnoText(errno);
        }
        return result;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        result.error = "cannot stat it: " + ErrnoText(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = "it is not a regular file";
        return result;
    }
    // Read one byte past the limit rather than trusting st_size: the file may still be growing.
    std::string bytes(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = "cannot read it: " + ErrnoText(errno);
            return result;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) {
        result.status = PrefFileRead::Status::TooLarge;
        return result;
    }
    bytes.resize(got);
    result.bytes = std::move(bytes);
    result.status = PrefFileRead::Status::Ok;
    return result;
}

std::string WritePrefFileDurably(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path dir = file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Failure("cannot create folder", dir, ec.value());

    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.Get() < 0) return Failure("cannot create", tmp, errno);
        std::string failure;
        std::size_t done = 0;
        while (done < bytes.size() && failure.empty()) {
            const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno != EINTR) failure = Failure("cannot write", tmp, errno);
            } else {
                done += static_cast<std::size_t>(n);
            }
        }
        if (failure.empty() && ::fsync(fd.Get()) != 0) failure = Failure("cannot sync", tmp, errno);
        if (failure.empty() && fd.Close() != 0) failure = Failure("cannot close", tmp, errno);
        if (!failure.empty()) {
            ::unlink(tmp.c_str());  // a half-written temporary is worth nothing
            return failure;
        }
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return Failure("cannot rename " + tmp.string() + " to", file, err);
    }
    // Until the folder is synced the rename itself may not survive a power cut.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0) return Failure("cannot open folder", dir, errno);
    // Some file systems cannot sync a folder at all (EINVAL); there is nothing more to do then.
    if (::fsync(dirFd.Get()) != 0 && errno != EINVAL)
        return Failure("cannot sync folder", dir, errno);
    return {};
}

std::filesystem::path KeepPrefFileAside(const std::filesystem::path& file, std::string& error) {
    constexpr int kMaxTries = 10000;
    for (int n = 1; n <= kMaxTries; ++n) {
        std::filesystem::path candidate = file;
        candidate += ".bad-" + std::to_string(n);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) == 0) continue;  // taken, even by a dangling link
        if (errno != ENOENT) {
            error = Failure("cannot check", candidate, errno);
            return {};
        }
        if (::rename(file.c_str(), candidate.c_str()) != 0) {
            error = Failure("cannot rename it to", candidate, errno);
            return {};
        }
        return candidate;
    }
    error = "every name up to .bad-" + std::to_string(kMaxTries) + " is taken";
    return {};
}

}  // namespace pd

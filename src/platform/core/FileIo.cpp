#include "platform/core/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace pd {

namespace {

// strerror_r is the XSI int version or the GNU char* version depending on the C library.
[[maybe_unused]] const char* PickErrorText(int result, const char* buf) {
    return result == 0 ? buf : "unknown error";
}
[[maybe_unused]] const char* PickErrorText(const char* result, const char*) {
    return result;
}

// Closes on every path out, including the failures.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Release() { fd_ = -1; }
    friend void swap(Fd& a, Fd& b) noexcept { std::swap(a.fd_, b.fd_); }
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

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

std::string ErrnoText(int err) {
    char buf[256] = {};
    return PickErrorText(strerror_r(err, buf, sizeof buf), buf);
}

FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    FileRead result;
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for ever. It changes
    // nothing for a regular file.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        const int err = errno;
        if (err == ENOENT) {
            result.status = FileRead::Status::Missing;
        } else if (err == ENXIO || err == EISDIR) {
            result.status = FileRead::Status::NotRegular;
            result.error = "it is not a regular file";
        } else {
            result.error = "cannot open it: " + ErrnoText(err);
        }
        return result;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        result.error = "cannot stat it: " + ErrnoText(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = FileRead::Status::NotRegular;
        result.error = std::string("it is ") + KindOf(st.st_mode) + ", not a regular file";
        return result;
    }
    const auto tooLarge = [&] {
        result.status = FileRead::Status::TooLarge;
        result.error = "it is larger than " + std::to_string(maxBytes) + " bytes";
        return result;
    };
    // A sparse file of gigabytes is refused without touching its bytes.
    if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();
    // Read one byte past the limit rather than trusting st_size: the file may still be growing.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (true) {
        if (got == bytes.size()) {
            if (got > maxBytes) break;
            bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = "cannot read it: " + ErrnoText(errno);
            return result;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) return tooLarge();
    bytes.resize(got);
    result.bytes = std::move(bytes);
    result.status = FileRead::Status::Ok;
    return result;
}

std::string DescribeReadFailure(const FileRead& read) {
    switch (read.status) {
        case FileRead::Status::Ok:
        case FileRead::Status::Missing:
            return {};
        default:
            return read.error;
    }
}

std::string WriteFileDurably(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Failure("cannot create folder", dir, ec.value());

    // mkostemp opens with O_CREAT | O_EXCL: whatever already sits at a name, a link among
    // them, is skipped rather than opened, and two writers never share a temporary.
    std::string tmp = file.string() + ".tmp-XXXXXX";
    {
        Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
        if (fd.Get() < 0) return Failure("cannot create a temporary beside", file, errno);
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
    // rename replaces a link at `file` itself, never the file it points at.
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return Failure("cannot rename " + tmp + " to", file, err);
    }
    // Until the folder is synced the rename itself may not survive a power cut.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0) return Failure("cannot open folder", dir, errno);
    // Some file systems cannot sync a folder at all (EINVAL); there is nothing more to do then.
    if (::fsync(dirFd.Get()) != 0 && errno != EINVAL)
        return Failure("cannot sync folder", dir, errno);
    return {};
}

namespace {

#ifdef O_PATH
constexpr int kFolderHandle = O_PATH | O_DIRECTORY | O_CLOEXEC;  // no read right needed
#else
constexpr int kFolderHandle = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
constexpr int kOutputOpen = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder open at `fd` is `data` or lies below it, found by walking up through ".."
// from the folder itself, so no spelling of its path can hide where it is.
bool AtOrBelow(int fd, const struct stat& data) {
    struct stat here {};
    if (::fstat(fd, &here) != 0) return false;
    Fd at(::dup(fd));
    for (int depth = 0; depth < 4096 && at.Get() >= 0; ++depth) {
        if (SameFile(here, data)) return true;
        Fd up(::openat(at.Get(), "..", kFolderHandle));
        struct stat parent {};
        if (up.Get() < 0 || ::fstat(up.Get(), &parent) != 0) return false;
        if (SameFile(parent, here)) return false;  // the root is its own parent
        here = parent;
        swap(at, up);
    }
    return false;
}

// Whether `file` (a regular file) is one of the data folder's files under another name.
bool IsDataFolderFile(const struct stat& file, const std::filesystem::path& dataDir) {
    if (file.st_nlink < 2) return false;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        struct stat s {};
        if (::lstat(it->path().c_str(), &s) == 0 && SameFile(s, file)) return true;
    }
    return false;
}

OutputVerdict Verdict(OutputVerdict::Kind kind, std::string error) {
    return {kind, std::move(error)};
}

// Opens the folder `file` lands in and judges it and the name in it. On Ok, `folder` holds it.
OutputVerdict JudgeOutput(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                          Fd& folder) {
    using Kind = OutputVerdict::Kind;
    const std::string name = file.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return Verdict(Kind::Folder, file.string() + " names a folder, not a file");
    }
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    Fd opened(::open(dir.c_str(), kFolderHandle));
    if (opened.Get() < 0) {
        return Verdict(Kind::NoFolder, Failure("cannot open the folder", dir, errno));
    }
    struct stat data {};
    const bool dataThere = !dataDir.empty() && ::stat(dataDir.c_str(), &data) == 0;
    const std::string inData = file.string() + " lands in the data folder " + dataDir.string();
    if (dataThere && AtOrBelow(opened.Get(), data)) return Verdict(Kind::InDataFolder, inData);
    struct stat there {};
    if (::fstatat(opened.Get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(there.st_mode)) {
            return Verdict(Kind::Link, file.string() +
                                           " is a link; an output is never written "
                                           "through one");
        }
        if (S_ISDIR(there.st_mode)) {
            return Verdict(Kind::Folder, file.string() + " names a folder, not a file");
        }
        if (dataThere && S_ISREG(there.st_mode) && IsDataFolderFile(there, dataDir)) {
            return Verdict(Kind::InDataFolder, file.string() + " is a file of the data folder " +
                                                   dataDir.string() + " under another name");
        }
    }
    swap(folder, opened);
    return {};
}

}  // namespace

OutputVerdict CheckOutputFile(const std::filesystem::path& file,
                              const std::filesystem::path& dataDir) {
    Fd folder(-1);
    return JudgeOutput(file, dataDir, folder);
}

int OpenOutputFile(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                   std::string& error) {
    Fd folder(-1);
    const OutputVerdict verdict = JudgeOutput(file, dataDir, folder);
    if (verdict.kind != OutputVerdict::Kind::Ok) {
        error = verdict.error;
        return -1;
    }
    // Not truncated yet: what is opened is judged once more first.
    Fd fd(::openat(folder.Get(), file.filename().c_str(), kOutputOpen, 0644));
    if (fd.Get() < 0) {
        const int err = errno;
        error = err == ELOOP ? file.string() + " is a link; an output is never written through one"
                             : Failure("cannot open", file, err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = Failure("cannot stat", file, errno);
        return -1;
    }
    if (S_ISREG(st.st_mode)) {
        if (!dataDir.empty() && IsDataFolderFile(st, dataDir)) {
            error = file.string() + " is a file of the data folder " + dataDir.string() +
                    " under another name";
            return -1;
        }
        if (::ftruncate(fd.Get(), 0) != 0) {
            error = Failure("cannot truncate", file, errno);
            return -1;
        }
    }
    // Back to blocking writes: a pipe with a reader, or a slow disk, is waited for.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    const int result = fd.Get();
    fd.Release();
    return result;
}

namespace {

std::string WriteAndClose(Fd& fd, const std::filesystem::path& file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure("cannot write", file, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (fd.Close() != 0) return Failure("cannot close", file, errno);
    return {};
}

}  // namespace

std::string WriteOutputFile(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                            std::string_view bytes) {
    std::string error;
    Fd fd(OpenOutputFile(file, dataDir, error));
    if (fd.Get() < 0) return error;
    return WriteAndClose(fd, file, bytes);
}

std::string WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
    Fd fd(::open(file.c_str(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW,
                 0644));
    if (fd.Get() < 0) return Failure("cannot open", file, errno);
    // Back to blocking writes: a pipe with a reader, or a slow disk, is waited for.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return WriteAndClose(fd, file, bytes);
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    const std::string prefix = file.filename().string() + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        // unlink removes a link or a FIFO as the name it is; a folder stays (and fails here).
        ::unlink((dir / e->d_name).c_str());
    }
    ::closedir(d);
}

std::filesystem::path KeepFileAside(const std::filesystem::path& file, std::string& error) {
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

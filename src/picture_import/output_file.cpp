// Output files that appear whole or not at all: a temporary file in the
// target's folder, renamed into place once every byte is written, and
// removed when anything goes wrong, the process's end by a signal
// included. What is at the name decides what is replaced: only a regular
// file, directly or through a symlink, and it keeps its mode.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture_import/picture_import.hpp"

namespace picture_import {

namespace {

// The temporary files being written, for the signal handler: fixed storage
// that it may read without allocating, each slot in use only while its
// flag says so.
constexpr int kSlots = 8;
std::array<std::array<char, PATH_MAX>, kSlots> temporaries;
std::array<volatile sig_atomic_t, kSlots> in_use{};

int Register(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (in_use[i] == 0) {
            std::memcpy(temporaries[i].data(), path.c_str(), path.size() + 1);
            in_use[i] = 1;
            return i;
        }
    }
    return -1;
}

void Unregister(int slot) {
    if (slot >= 0) {
        in_use[slot] = 0;
    }
}

extern "C" void RemoveTemporariesAndEnd(int signal_number) {
    for (int i = 0; i < kSlots; ++i) {
        if (in_use[i] != 0) {
            unlink(temporaries[i].data());
        }
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

const char* KindOfNonFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

Result<void> Named(const std::filesystem::path& path, const std::string& why) {
    return Fail(path.string() + ": " + why);
}

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

Result<PendingFile> PendingFile::Create(const std::filesystem::path& path) {
    std::filesystem::path target = path;
    struct stat existing {};
    bool exists = false;
    if (lstat(path.c_str(), &existing) == 0) {
        exists = true;
        if (S_ISLNK(existing.st_mode)) {
            // Written through to what it names, when that is a file.
            if (stat(path.c_str(), &existing) != 0) {
                return Fail(path.string() + ": a symlink to nothing, not a file to replace");
            }
            if (S_ISREG(existing.st_mode)) {
                char resolved[PATH_MAX];
                if (realpath(path.c_str(), resolved) == nullptr) {
                    return Fail(path.string() + ": " + std::strerror(errno));
                }
                target = resolved;
            }
        }
        if (!S_ISREG(existing.st_mode)) {
            return Fail(path.string() + ": " + KindOfNonFile(existing.st_mode) +
                        ", not a file to replace");
        }
    } else if (errno != ENOENT) {
        return Fail(path.string() + ": " + std::strerror(errno));
    }
    // A short name of its own, so that the longest name a folder takes
    // still has room beside it.
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temp = (directory / ".affine-XXXXXX").string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return Fail(path.string() + ": " + std::strerror(errno));
    }
    PendingFile file(path, target, temp, fd);
    // mkstemp makes the file private: it gets the mode that the file it
    // replaces had, or that a plain creation would give.
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only the owner's own group, or root, may give it away: the
            // file is then the writer's, as a plain rewrite would leave it.
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        return Fail(path.string() + ": " + std::strerror(errno));
    }
    return file;
}

PendingFile::PendingFile(std::filesystem::path named, std::filesystem::path target,
                         std::string temp, int fd)
    : named_(std::move(named)), target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {
    slot_ = Register(temp_);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : named_(std::move(other.named_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(other.fd_),
      stream_(other.stream_),
      slot_(other.slot_),
      error_(other.error_) {
    other.fd_ = -1;
    other.stream_ = nullptr;
    other.slot_ = -1;
    other.temp_.clear();
}

PendingFile::~PendingFile() {
    Discard();
}

void PendingFile::Discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    } else if (fd_ >= 0) {
        close(fd_);
    }
    stream_ = nullptr;
    fd_ = -1;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
    Unregister(slot_);
    slot_ = -1;
}

std::FILE* PendingFile::Stream() {
    if (stream_ == nullptr && fd_ >= 0) {
        stream_ = fdopen(fd_, "w");
    }
    return stream_;
}

Result<void> PendingFile::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        return Named(named_, "not open");
    }
    if (const int error = WriteAll(fd_, bytes); error != 0) {
        error_ = error_ != 0 ? error_ : error;
        return Named(named_, std::strerror(error));
    }
    return {};
}

Result<void> PendingFile::Failure(int error) {
    Discard();
    return Named(named_, std::strerror(error));
}

Result<void> PendingFile::Commit() {
    if (temp_.empty()) {
        return Named(named_, "not open");
    }
    if (error_ != 0) {
        return Failure(error_);
    }
    int error = 0;
    if (stream_ != nullptr) {
        errno = 0;
        if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
            error = errno != 0 ? errno : EIO;
        }
        if (std::fclose(stream_) != 0 && error == 0) {
            error = errno;
        }
    } else if (close(fd_) != 0) {
        error = errno;
    }
    stream_ = nullptr;
    fd_ = -1;
    if (error != 0) {
        return Failure(error);
    }
    // What is there now must still be a file to replace.
    struct stat there {};
    if (lstat(target_.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        Discard();
        return Named(named_, std::string(KindOfNonFile(there.st_mode)) + ", not a file to replace");
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        return Failure(errno);
    }
    temp_.clear();
    Unregister(slot_);
    slot_ = -1;
    return {};
}

Result<void> WriteFileAtomically(const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes) {
    Result<PendingFile> file = PendingFile::Create(path);
    if (!file) {
        return Fail(file.Error());
    }
    if (Result<void> written = file->Write(bytes); !written) {
        return written;
    }
    return file->Commit();
}

Result<void> WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Named(path, std::strerror(errno));
    }
    const int slot = Register(path.string());
    std::string why;
    if (const int error = WriteAll(fd, bytes); error != 0) {
        why = std::strerror(error);
    }
    if (close(fd) != 0 && why.empty()) {
        why = std::strerror(errno);
    }
    if (!why.empty()) {
        unlink(path.c_str());
    }
    Unregister(slot);
    if (!why.empty()) {
        return Named(path, why);
    }
    return {};
}

void RemoveTemporariesOnSignals() {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) {
            continue;  // ignored, as under nohup: it stays so
        }
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace picture_import

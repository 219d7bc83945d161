// DOS file services over host descriptors. Names are looked up relative to
// the machine's current directory; only regular files open, and the open
// never blocks (a FIFO or device is refused, not waited on).
#include "machine/dos_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

DosFiles::DosFiles(std::filesystem::path current_directory)
    : current_directory_(std::move(current_directory)) {
    files_.fill(-1);
}

DosFiles::~DosFiles() {
    for (int& fd : files_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

int DosFiles::OpenCount() const {
    int count = 0;
    for (int fd : files_) {
        count += fd >= 0 ? 1 : 0;
    }
    return count;
}

int DosFiles::Descriptor(uint16_t handle) const {
    const int slot = handle - kFirstHandle;
    return slot < 0 || slot >= kMaxFiles ? -1 : files_[slot];
}

bool DosFiles::Open(const char* name, uint16_t& handle) {
    int slot = -1;
    for (int i = 0; i < kMaxFiles; ++i) {
        if (files_[i] < 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0 || name == nullptr || name[0] == '\0') {
        return false;
    }
    const std::filesystem::path path = current_directory_ / name;
    // Look before opening, so that a device is never opened at all (opening
    // one can have effects of its own); the check after the open closes the
    // gap where the name changed in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    files_[slot] = fd;
    handle = static_cast<uint16_t>(kFirstHandle + slot);
    return true;
}

uint16_t DosFiles::Read(uint16_t handle, void* buffer, uint16_t count) {
    const int fd = Descriptor(handle);
    if (fd < 0) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint16_t delivered = 0;
    while (delivered < count) {
        const ssize_t got = ::read(fd, out + delivered, count - delivered);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        delivered = static_cast<uint16_t>(delivered + got);
    }
    return delivered;
}

void DosFiles::Close(uint16_t handle) {
    const int fd = Descriptor(handle);
    if (fd < 0) {
        return;
    }
    ::close(fd);
    files_[handle - kFirstHandle] = -1;
}

bool DosOpen(const char* name, uint16_t& handle) {
    return Current().Files().Open(name, handle);
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count) {
    return Current().Files().Read(handle, buffer, count);
}

void DosClose(uint16_t handle) {
    Current().Files().Close(handle);
}

}  // namespace machine

// DOS file services over host descriptors. Names are looked up relative to
// the machine's current directory; only regular files open, and the open
// never blocks (a FIFO or device is refused, not waited on).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

namespace {
constexpr int kFirstHandle = 5;  // 0-4 belong to the standard devices
}

bool DosOpen(const char* name, uint16_t& handle) {
    Machine& m = Current();
    int slot = -1;
    for (int i = 0; i < Machine::kMaxFiles; ++i) {
        if (m.files_[i] < 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0 || name == nullptr || name[0] == '\0') {
        return false;
    }
    const std::filesystem::path path = m.current_directory_ / name;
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
    m.files_[slot] = fd;
    handle = static_cast<uint16_t>(kFirstHandle + slot);
    return true;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count) {
    Machine& m = Current();
    const int slot = handle - kFirstHandle;
    if (slot < 0 || slot >= Machine::kMaxFiles || m.files_[slot] < 0) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint16_t delivered = 0;
    while (delivered < count) {
        const ssize_t got = ::read(m.files_[slot], out + delivered, count - delivered);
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

void DosClose(uint16_t handle) {
    Machine& m = Current();
    const int slot = handle - kFirstHandle;
    if (slot < 0 || slot >= Machine::kMaxFiles || m.files_[slot] < 0) {
        return;
    }
    ::close(m.files_[slot]);
    m.files_[slot] = -1;
}

}  // namespace machine

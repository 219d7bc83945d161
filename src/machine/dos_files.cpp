// DOS file services over host descriptors and files served from memory.
// Names are looked up relative to the machine's current directory, as DOS
// finds them; only regular files open, and the open never blocks (a FIFO
// or device is refused, not waited on). A served file reads exactly as the
// same bytes on disk would: as many as are there, the rest of the buffer
// untouched.
#include "machine/dos_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "machine/dos_names.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

DosFiles::DosFiles(std::filesystem::path current_directory)
    : current_directory_(std::move(current_directory)) {}

DosFiles::~DosFiles() {
    for (Slot& slot : files_) {
        if (slot.Fd >= 0) {
            ::close(slot.Fd);
            slot.Fd = -1;
        }
    }
}

int DosFiles::OpenCount() const {
    return static_cast<int>(
        std::count_if(files_.begin(), files_.end(), [](const Slot& s) { return s.Open(); }));
}

DosFiles::Slot* DosFiles::SlotOf(uint16_t handle) {
    const int slot = handle - kFirstHandle;
    if (slot < 0 || slot >= kMaxFiles || !files_[slot].Open()) {
        return nullptr;
    }
    return &files_[slot];
}

void DosFiles::Serve(std::string name, std::vector<uint8_t> bytes) {
    served_name_ = std::move(name);
    served_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

void DosFiles::Serve(ServedFile file) {
    served_name_ = std::move(file.Name);
    served_ = std::move(file.Bytes);
}

bool DosFiles::Served(std::string_view name) const {
    return served_ != nullptr && SameDosName(name, served_name_);
}

bool DosFiles::Missing(std::string_view name) const {
    return !Served(name) && !FindDosName(current_directory_, name);
}

bool DosFiles::Open(const char* name, uint16_t& handle) {
    last_refusal_.reset();
    int slot = -1;
    for (int i = 0; i < kMaxFiles; ++i) {
        if (!files_[i].Open()) {
            slot = i;
            break;
        }
    }
    if (slot < 0 || name == nullptr || name[0] == '\0') {
        return false;
    }
    if (Served(name)) {
        files_[slot] = Slot{-1, served_, 0};
        handle = static_cast<uint16_t>(kFirstHandle + slot);
        return true;
    }
    const std::optional<std::filesystem::path> found = FindDosName(current_directory_, name);
    if (!found) {
        return false;
    }
    const std::filesystem::path& path = *found;
    // Look before opening, so that a device is never opened at all (opening
    // one can have effects of its own); the check after the open closes the
    // gap where the name changed in between.
    auto refuse = [&](std::string why) {
        last_refusal_ = Refusal{path, std::move(why)};
        return false;
    };
    auto not_a_file = [](const struct stat& what) {
        return S_ISDIR(what.st_mode) ? "a folder, not a file" : "not a regular file";
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return refuse(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return refuse(not_a_file(info));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return refuse(std::strerror(errno));
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse("not a regular file");
    }
    files_[slot] = Slot{fd, nullptr, 0};
    handle = static_cast<uint16_t>(kFirstHandle + slot);
    return true;
}

uint16_t DosFiles::Read(uint16_t handle, void* buffer, uint16_t count) {
    Slot* slot = SlotOf(handle);
    if (slot == nullptr) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    if (slot->Bytes != nullptr) {
        const std::size_t left = slot->Bytes->size() - slot->Position;
        const auto n = static_cast<uint16_t>(std::min<std::size_t>(count, left));
        if (n > 0) {
            std::memcpy(out, slot->Bytes->data() + slot->Position, n);
        }
        slot->Position += n;
        return n;
    }
    uint16_t delivered = 0;
    while (delivered < count) {
        const ssize_t got = ::read(slot->Fd, out + delivered, count - delivered);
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
    Slot* slot = SlotOf(handle);
    if (slot == nullptr) {
        return;
    }
    if (slot->Fd >= 0) {
        ::close(slot->Fd);
    }
    *slot = Slot{};
}

bool DosOpen(const char* name, uint16_t& handle) {
    Machine& m = Current();
    if (m.Files().Open(name, handle)) {
        return true;
    }
    if (const auto& refusal = m.Files().LastRefusal()) {
        m.Host().FileNotReadable(name, refusal->Path, refusal->Why);
    } else if (name != nullptr && name[0] != '\0' && m.Files().Missing(name)) {
        m.Host().FileNotFound(name, m.Files().Directory());
    }
    return false;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count) {
    // In pieces, with the host asked in between: a file on a slow disk
    // takes its time, and the user may leave meanwhile. Each piece delivers
    // what one read of it would; a short one means the end of the file.
    constexpr uint16_t kPieceBytes = 16384;
    Machine& m = Current();
    auto* out = static_cast<uint8_t*>(buffer);
    uint16_t delivered = 0;
    while (delivered < count) {
        m.Host().Busy();
        const auto piece = static_cast<uint16_t>(std::min<int>(kPieceBytes, count - delivered));
        const uint16_t got = m.Files().Read(handle, out + delivered, piece);
        delivered = static_cast<uint16_t>(delivered + got);
        if (got < piece) {
            break;
        }
    }
    return delivered;
}

void DosClose(uint16_t handle) {
    Current().Files().Close(handle);
}

}  // namespace machine

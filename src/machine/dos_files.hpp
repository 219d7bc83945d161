// The machine's DOS file table: handles 5 and up map to host descriptors,
// names are looked up relative to the machine's current directory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace machine {

class DosFiles {
  public:
    explicit DosFiles(std::filesystem::path current_directory);
    ~DosFiles();  // closes what the program left open
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // As DosOpen, DosRead and DosClose of pc.hpp.
    bool Open(const char* name, uint16_t& handle);
    uint16_t Read(uint16_t handle, void* buffer, uint16_t count);
    void Close(uint16_t handle);

    int OpenCount() const;

    static constexpr int kMaxFiles = 20;
    static constexpr int kFirstHandle = 5;  // 0-4 belong to the standard devices

  private:
    // The descriptor behind handle, or -1 when it is not open.
    int Descriptor(uint16_t handle) const;

    std::filesystem::path current_directory_;
    std::array<int, kMaxFiles> files_;  // host descriptor per DOS handle, -1 when free
};

}  // namespace machine

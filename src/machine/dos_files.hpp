// The machine's DOS file table: handles 5 and up map to host descriptors,
// or to a file that a host serves from memory. Names are looked up relative
// to the machine's current directory, as DOS finds them (case does not
// matter).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // From now on, opening name (in any case) opens these bytes in place of
    // any file of that name in the directory. A handle already open keeps
    // what it opened, as with a file replaced on disk.
    void Serve(std::string name, std::vector<uint8_t> bytes);

    // What is served now: the name and the bytes, none when nothing is. A
    // host that goes back to an earlier moment of a session serves again
    // what was served then (no bytes: nothing from then on).
    struct ServedFile {
        std::string Name;
        std::shared_ptr<const std::vector<uint8_t>> Bytes;
    };
    ServedFile ServedNow() const { return {served_name_, served_}; }
    void Serve(ServedFile file);
    // Nothing by that name is served or in the directory.
    bool Missing(std::string_view name) const;

    // Why the last Open refused a file it found (its path and the reason),
    // or nothing when it opened one or found none.
    struct Refusal {
        std::filesystem::path Path;
        std::string Why;
    };
    const std::optional<Refusal>& LastRefusal() const { return last_refusal_; }

    int OpenCount() const;
    const std::filesystem::path& Directory() const { return current_directory_; }

    static constexpr int kMaxFiles = 20;
    static constexpr int kFirstHandle = 5;  // 0-4 belong to the standard devices

  private:
    struct Slot {
        int Fd = -1;                                        // a host file
        std::shared_ptr<const std::vector<uint8_t>> Bytes;  // or a served one
        std::size_t Position = 0;                           // in Bytes
        bool Open() const { return Fd >= 0 || Bytes != nullptr; }
    };
    // The slot behind handle, or nullptr when it is not open.
    Slot* SlotOf(uint16_t handle);
    bool Served(std::string_view name) const;

    std::filesystem::path current_directory_;
    std::array<Slot, kMaxFiles> files_;
    std::string served_name_;
    std::optional<Refusal> last_refusal_;
    std::shared_ptr<const std::vector<uint8_t>> served_;
};

}  // namespace machine

// A picture file given to a host (on its command line, dropped on the
// window) becomes the program's "my.pcx": converted in memory as the
// converter's command converts it with its defaults, a PCX file as it is,
// and served by the machine's DOS in place of any file of that name.
// Nothing is written to disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/key_script.hpp"
#include "machine/dos_files.hpp"

namespace host {

struct LoadedPicture {
    std::vector<uint8_t> Pcx;
    std::string Error;  // why the picture cannot be read; empty when Pcx holds it
};
LoadedPicture LoadPicture(const std::filesystem::path& path);

// Loads and serves the picture at path; an empty string, or why it cannot
// be read (then nothing changes).
std::string ServePicture(machine::DosFiles& files, const std::filesystem::path& path);

}  // namespace host

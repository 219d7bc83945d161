// A picture file given to a host (on its command line, dropped on the
// window) becomes the program's "my.pcx": converted in memory as the
// converter's command converts it with its defaults, a PCX file as it is,
// and served by the machine's DOS in place of any file of that name.
// Nothing is written to disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/key_script.hpp"
#include "machine/dos_files.hpp"
#include "result/result.hpp"

namespace host {

// The PCX file the program is served for the picture at path, or why the
// picture cannot be read: the library's own answer.
result::Result<std::vector<uint8_t>> LoadPicture(const std::filesystem::path& path);

// Loads and serves the picture at path; fails with why it cannot be read
// (then nothing changes).
result::Result<void> ServePicture(machine::DosFiles& files, const std::filesystem::path& path);

}  // namespace host

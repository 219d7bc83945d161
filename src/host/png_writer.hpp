// Palette PNG snapshots of the machine's screen: each pixel's value is its
// colour number, the palette the colours those numbers show, and pHYs the
// pixel aspect. The window's screenshot key and the headless runner's
// snapshots both write through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "machine/screen.hpp"
#include "result/result.hpp"

namespace host {

// The PNG file's bytes.
result::Result<std::vector<uint8_t>> PalettePng(const machine::Screen& screen);

// Writes the PNG to path whole or not at all (a temporary file renamed into
// place, as picture_import::WriteFileAtomically writes); fails with what
// went wrong, naming the file.
result::Result<void> WritePalettePng(const machine::Screen& screen,
                                     const std::filesystem::path& path);

}  // namespace host

// Palette PNG snapshots of the machine's screen: each pixel's value is its
// colour number, the palette the colours those numbers show, and pHYs the
// pixel aspect. The window's screenshot key and the headless runner's
// snapshots both write through here.
#pragma once

#include <filesystem>

#include "machine/screen.hpp"
#include "result/result.hpp"

namespace host {

// Fails with what went wrong.
result::Result<void> WritePalettePng(const machine::Screen& screen,
                                     const std::filesystem::path& path);

}  // namespace host

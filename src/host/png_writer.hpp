// Palette PNG snapshots of the machine's screen: each pixel's value is its
// colour number, the palette the colours those numbers show, and pHYs the
// pixel aspect. The window's screenshot key and the headless runner's
// snapshots both write through here.
#pragma once

#include <filesystem>
#include <string>

#include "machine/screen.hpp"

namespace host {

// Returns an empty string on success, otherwise what went wrong.
std::string WritePalettePng(const machine::Screen& screen, const std::filesystem::path& path);

}  // namespace host

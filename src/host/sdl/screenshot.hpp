// The window's screenshots (Ctrl+F5): where they go and what is written.
//
// They go to the desktop's pictures folder, found as `xdg-user-dir
// PICTURES` finds it but without running anything: XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset), else that
// variable in the environment, else ~/Pictures, else the current folder.
// The folder is made if it is missing. Files are numbered,
// affine-demo-0001.png, affine-demo-0002.png, ..., and never overwrite one
// that is there.
//
// Each screenshot is the palette PNG of the screen exactly as the headless
// runner's snapshot has it (so that it serves as test data): 640x480 in
// the graphics mode, 720x400 in text mode with the pixels' 4:3 aspect in
// pHYs. Most viewers ignore pHYs and show the text screen squashed, so a
// text screen is written a second time at 4:3 as well,
// affine-demo-0001-4x3.png: 720x540, each of the 400 rows shown once or
// twice, as a VGA monitor spreads its 400 lines over the height of the
// 640x480 picture.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "machine/screen.hpp"

namespace host::sdl {

// An environment variable's value, or null: std::getenv, or a test's own.
using Environment = std::function<const char*(const char*)>;

// The pictures folder as above; current is the process's current folder.
std::filesystem::path PicturesFolder(const Environment& environment,
                                     const std::filesystem::path& current);

// The text screen at 4:3: the same columns, rows repeated to 3/4 of the
// width (each source row once or twice, in order), square pixels.
machine::Screen StretchToFourByThree(const machine::Screen& screen);

struct ScreenshotResult {
    std::vector<std::filesystem::path> Written;  // the exact file first, then the 4:3 one
    std::string Error;                           // empty when all were written
};

// Writes shot into folder under the first free number from next_number on,
// and moves next_number past it.
ScreenshotResult SaveScreenshot(const machine::Screen& shot, const std::filesystem::path& folder,
                                int& next_number);

}  // namespace host::sdl

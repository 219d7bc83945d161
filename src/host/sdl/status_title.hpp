// The window's title: what the program waits for, in plain words, and where
// the frame stands.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "control/control.hpp"

namespace host::sdl {

// For example "affine-demo: Enter fixes the frame as the source - frame at
// (25, 40), 120x110, turned 13.8 degrees". The angle is counter-clockwise,
// brought into (-180, 180]. Plain ASCII: SDL sets no title on X11 that the
// C locale cannot convert.
std::string StatusTitle(const control::Status& status);

// While the program shows no picture: why, then the status, as in
// "affine-demo: no picture: my.pcx is not in /home/ada (drop one on the
// window) - Enter fixes the frame as the source - frame at ...". Bytes of
// the folder's name beyond plain ASCII show as '?'.
std::string NoPictureTitle(std::string_view name, const std::filesystem::path& directory,
                           const control::Status& status);

}  // namespace host::sdl

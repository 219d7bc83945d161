// The window's title: what the program waits for, in plain words, and where
// the frame stands.
#pragma once

#include <string>

#include "control/control.hpp"

namespace host::sdl {

// For example "affine-demo: Enter fixes the frame as the source - frame at
// (25, 40), 120x110, turned 13.8 degrees". The angle is counter-clockwise,
// brought into (-180, 180]. Plain ASCII: SDL sets no title on X11 that the
// C locale cannot convert.
std::string StatusTitle(const control::Status& status);

}  // namespace host::sdl

#include "picture/picture.hpp"

namespace picture {

// Not built yet: the screen keeps what it shows, as when the file is missing.
void ShowPicture() {}

void Reset() {}

}  // namespace picture

// Picture loading: "my.pcx" from the current directory onto the planes.
#pragma once

namespace picture {

void ShowPicture();
void Reset();

}  // namespace picture

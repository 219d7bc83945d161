#include "control/control.hpp"
#include "display/display.hpp"
#include "machine/pc.hpp"

namespace control {

// Text mode and one key; the texts and the box come with the title screen.
void ShowTitleScreen() {
    display::SetMode(true, 0x03);
    machine::ReadKey();
}

void WriteColored(uint8_t, std::string_view) {}

}  // namespace control

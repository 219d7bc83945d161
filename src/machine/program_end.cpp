/*
 * Ends the program by throwing ProgramEnd, which unwinds the program's frames up to Run; a runtime
 * error first writes its message to the host's console.
 */
#include <cstdio>

#include "machine/machine.hpp"
#include "machine/pc.hpp"

namespace machine {

void EndProgram(int exit_code) {
    throw ProgramEnd{exit_code};
}

void RunTimeError(int error_number, uint32_t place) {
    char text[48];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", error_number,
                  static_cast<unsigned>(place >> 16), static_cast<unsigned>(place & 0xFFFF));
    Current().Host().WriteConsole(text);
    EndProgram(error_number);
}

}  // namespace machine

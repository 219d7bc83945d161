// The PC as the program sees it: port I/O, the display window at A000h,
// video BIOS (int 10h), keyboard BIOS, DOS files (int 21h), speaker and
// clock, and the end of the program. Each call acts on machine::Current().
#pragma once

#include <cstdint>

#include "machine/scan_codes.hpp"

namespace machine {

// Port I/O. A word output writes the low byte to the port and the high byte
// to the port after it (index, then data).
void OutPortByte(uint16_t port, uint8_t value);
void OutPortWord(uint16_t port, uint16_t value);
uint8_t InPortByte(uint16_t port);

// The 64 KiB display window at segment A000h onto the four planes.
uint8_t ReadDisplay(uint16_t offset);
void WriteDisplay(uint16_t offset, uint8_t value);

// Video BIOS, display page 0. Rows and columns counted from 0.
void BiosSetMode(uint8_t mode);                     // function 00h; bit 7 keeps display memory
void BiosSetCursor(uint8_t row, uint8_t column);    // 02h
void BiosGetCursor(uint8_t& row, uint8_t& column);  // 03h
void BiosWriteCharAttr(uint8_t character, uint8_t attribute, int count);  // 09h
void BiosTeletype(uint8_t character, uint8_t color);                      // 0Eh

// Keyboard BIOS. ReadKey blocks while no key is pending; an extended key
// comes as 0 and then its scan code (scan_codes.hpp). A break request seen by a read writes
// "^C" and a line break at the cursor and ends the program with 255.
uint8_t ReadKey();
uint8_t ShiftFlags();  // the byte at 0040h:0017h, as it is now

// DOS files. Open is read-only, the name relative to the current
// directory; only a regular file opens, and opening never blocks. Open
// gives false where DOS would set the carry flag.
bool DosOpen(const char* name, uint16_t& handle);
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count);  // bytes delivered
void DosClose(uint16_t handle);

// Speaker and clock.
void SpeakerOn(int tone_hz);
void SpeakerOff();
void Delay(int delay_ms);

// The end of the program: never returns to its caller.
[[noreturn]] void EndProgram(int exit_code);
// Writes "Runtime error NNN at SSSS:OOOO." and a line break to the console,
// then ends the program with error_number. place is the fault's location:
// segment in the high 16 bits, offset in the low.
[[noreturn]] void RunTimeError(int error_number, uint32_t place);

}  // namespace machine

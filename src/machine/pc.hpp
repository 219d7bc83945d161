// The PC as the program sees it: port I/O, the display window at A000h,
// video BIOS (int 10h), keyboard BIOS, DOS files (int 21h), speaker and
// clock, and the end of the program. Each call acts on machine::Current().
// The port numbers and register indices are named here, once, for the
// program and the VGA model alike.
#pragma once

#include <cstdint>

#include "machine/scan_codes.hpp"

namespace machine {

// The VGA's ports and the registers behind them that the program and the
// video BIOS use. The sequencer and the graphics controller take an index
// at their port and the register's value at the port after it.
inline constexpr uint16_t kAttributeController = 0x3C0;  // index and value alternately
inline constexpr uint16_t kSequencer = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kGraphicsController = 0x3CE;
inline constexpr uint16_t kGraphicsData = 0x3CF;
inline constexpr uint16_t kInputStatus1 = 0x3DA;  // reading it resets the index/data toggle

inline constexpr uint8_t kMapMaskIndex = 0x02;  // sequencer: planes that a write reaches

inline constexpr uint8_t kSetResetIndex = 0x00;  // graphics controller, from here on
inline constexpr uint8_t kEnableSetResetIndex = 0x01;
inline constexpr uint8_t kReadMapSelectIndex = 0x04;
inline constexpr uint8_t kGraphicsModeIndex = 0x05;
inline constexpr uint8_t kBitMaskIndex = 0x08;

inline constexpr uint8_t kWriteMode0 = 0x00;  // graphics mode values
inline constexpr uint8_t kWriteMode2 = 0x02;

inline constexpr uint8_t kModeControlIndex = 0x10;  // attribute controller
// Bit 5 of the attribute index: set, the palette belongs to the display and
// takes no writes; clear, the screen blanks and the palette takes them.
inline constexpr uint8_t kPaletteToDisplay = 0x20;

// Port I/O. A word output writes the low byte to the port and the high byte
// to the port after it (index, then data).
inline void OutPortByte(uint16_t port, uint8_t value);
inline void OutPortWord(uint16_t port, uint16_t value);
inline uint8_t InPortByte(uint16_t port);

// An indexed register's index and value as one word output.
inline void OutIndexed(uint16_t port, uint8_t index, uint8_t value) {
    OutPortWord(port, static_cast<uint16_t>(index | value << 8));
}

// The 64 KiB display window at segment A000h onto the four planes.
inline uint8_t ReadDisplay(uint16_t offset);
inline void WriteDisplay(uint16_t offset, uint8_t value);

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

// Multitasking: the program gives up the rest of its time slice between
// steps of a long computation, as a DOS program does under a multitasker
// (INT 2Fh, AX=1680h). Nothing of the machine changes.
void ReleaseTimeSlice();

// The end of the program: never returns to its caller.
[[noreturn]] void EndProgram(int exit_code);
// Writes "Runtime error NNN at SSSS:OOOO." and a line break to the console,
// then ends the program with error_number. place is the fault's location:
// segment in the high 16 bits, offset in the low.
[[noreturn]] void RunTimeError(int error_number, uint32_t place);

}  // namespace machine

// The port and display functions above act on the VGA straight away, inline:
// the pixel routines make several of these calls per pixel.
#include "machine/vga.hpp"

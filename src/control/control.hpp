// Program control: start-up, the title screen and the key loop.
#pragma once

#include <cstdint>
#include <string_view>

#include "real/real.hpp"

namespace control {

inline constexpr int16_t MoveStep = 5;
inline constexpr int16_t ResizeStep = 5;
inline constexpr int16_t ShrinkFloor = 2;  // a side shrinks only while it stays above this
// Growth stops where Width + Height would pass this, so that every outline,
// turned or not, fits the frame cursor's 2000 saved pixels.
inline constexpr int MaxSideSum = 1000;
inline constexpr real::Real RotationStep = real::MakeReal(0x7C, 0x29, 0x5C, 0x8F, 0xC2, 0x75);

extern bool CaptureSource;  // true: the next Enter stores SourceFrame
extern bool InKeyLoop;      // the title screen has gone and the key loop runs

// The program: never returns; it ends through machine::EndProgram.
[[noreturn]] void RunProgram();

// One key of the key loop with its redraw; Esc sets text mode and ends the
// program instead.
void HandleKey(uint8_t character);

void ShowTitleScreen();
// Writes text at the cursor in attribute; line feeds and carriage returns
// move the cursor like a terminal.
void WriteColored(uint8_t attribute, std::string_view text);

// What the program waits for, for a host to show in words.
struct Status {
    bool InKeyLoop;    // false: the title screen waits for any key
    bool SourceFixed;  // the next Enter copies the source region into the frame
    int X;             // the current frame's first corner, size and angle
    int Y;
    int Width;
    int Height;
    double AngleDegrees;  // counter-clockwise
};
Status CurrentStatus();

// One transfer between frames of its own on the attached machine's screen,
// beep included, for a host whose code runs faster once it has run (the
// web page): attach a scratch machine. The program's state stays as it was.
void WarmUpTransfer();

// Back to the start state: CaptureSource true, the three frames zero, not
// in the key loop.
void Reset();
// Every subsystem's Reset, for a fresh run in the same process.
void ResetProgram();

}  // namespace control

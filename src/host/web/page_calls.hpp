// What the host asks of the page: the functions of page/library.js, with
// the values of protocol.hpp. Only the three waits sleep (ASYNCIFY unwinds
// the program's stack meanwhile and rewinds it when the page wakes it).
#pragma once

#include <cstdint>

extern "C" {
// Draws rows first_row to first_row + row_count - 1 of width x height RGBA
// pixels (kRgbaBytes each) on the canvas, resizing it to match.
void web_present(const uint8_t* rgba, int width, int height, int first_row, int row_count);
// Sleeps until the page queues a key, a break or a picture, or timeout_ms
// have passed (never for kNoTimeout). Meanwhile the page says "waiting".
void web_wait_for_key(int timeout_ms);
// Sleeps until the user asks for a new run.
void web_wait_for_restart();
// Sleeps until the browser has shown a frame with what web_present drew.
void web_wait_for_frame();
// Left and right Shift as they are held now (kLeftShift, kRightShift).
int web_shift_flags();
// The speaker: a tone starts; it sounds length_ms in all; it ends, to be
// recorded with the length it sounded.
void web_tone_start(int tone_hz);
void web_tone_length(int length_ms);
void web_tone_end(int tone_hz, int length_ms);
// Text the program writes to its console.
void web_console(const char* text, int length);
// What became of an undo, a redo or an opened session; problem: 1 when it
// could not be done.
void web_session_note(const char* text, int length, int problem);
// The program waits for a key: its explained state as the --explain JSON
// line, and the panel's lines, each its ink (a digit, PanelInk's value)
// then its text in code page 866, ending in a line break.
void web_explained(const char* json, int json_length, const char* panel, int panel_length);
// The session has been played into a movie of frames frames, for the page
// to encode (WebMovieStep); -1: it could not be, and web_session_note said
// why.
void web_movie_made(int frames);
// The run has ended with exit_code.
void web_ended(int exit_code);
}

// What the web host calls (page_calls.hpp), handed on to the page
// (AffinePage, page.js), with the values of protocol.hpp (AffineProtocol).
// The three waits sleep through ASYNCIFY: the program's stack is unwound,
// the browser runs its event loop, and the page wakes the program when
// there is something for it.
mergeInto(LibraryManager.library, {
  web_present: function (rgba, width, height, first_row, row_count) {
    AffinePage.present(HEAPU8.subarray(rgba, rgba + width * height * AffineProtocol.kRgbaBytes),
                       width, height, first_row, row_count);
  },
  web_wait_for_key: function (timeout_ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      AffinePage.sleepUntilKey(wakeUp, timeout_ms);
    });
  },
  web_wait_for_restart: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      AffinePage.sleepUntilRestart(wakeUp);
    });
  },
  web_movie_made: function (frames) {
    AffineSession.movieMade(frames);
  },
  web_wait_for_frame: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      AffinePage.sleepUntilFrame(wakeUp);
    });
  },
  web_shift_flags: function () {
    return AffinePage.shiftFlags();
  },
  web_tone_start: function (tone_hz) {
    AffinePage.toneStart(tone_hz);
  },
  web_tone_length: function (length_ms) {
    AffinePage.toneLength(length_ms);
  },
  web_tone_end: function (tone_hz, length_ms) {
    AffinePage.toneEnd(tone_hz, length_ms);
  },
  web_console: function (text, length) {
    AffinePage.console(UTF8ToString(text, length));
  },
  web_session_note: function (text, length, problem) {
    AffineSession.note(UTF8ToString(text, length), problem !== 0);
  },
  web_explained: function (json, json_length, panel, panel_length) {
    AffinePage.explained(HEAPU8.slice(json, json + json_length),
                         HEAPU8.slice(panel, panel + panel_length));
  },
  web_ended: function (exit_code) {
    AffinePage.ended(exit_code);
  },
});

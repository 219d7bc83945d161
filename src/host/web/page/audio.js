// The beep: a square wave for exactly the program's pauses while it
// sounds. Making the audio takes tens of milliseconds, so the page makes
// it while idle once the title screen shows (prepareWhenIdle()), with the
// one oscillator and gain that every beep uses: a beep only schedules the
// gain, which takes the program's work no time. Browsers let audio start
// only after a key or a tap (start()), which resumes it; between beeps it
// is suspended, so that it costs nothing while idle. Every tone that ends
// is recorded for the tests (AffineState).
//
//   AffineAudio.prepareWhenIdle(), start(), toneStart(hz),
//   toneLength(lengthMs), toneEnd(hz, lengthMs)
var AffineAudio = (function () {
  'use strict';

  let audio = null;
  let gain = null;        // the beeper's gain, with its oscillator running from the start
  let oscillator = null;
  let resumed = false;    // start() has run: a key or a tap has come
  let planned = false;
  let tone = null;  // { hz, start }
  let idleTimer = 0;

  function make() {
    if (audio !== null) {
      return;
    }
    try {
      audio = new AudioContext();
      oscillator = audio.createOscillator();
      gain = audio.createGain();
      oscillator.type = 'square';
      gain.gain.value = 0;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
    } catch (e) {
      audio = null;  // no audio: the program runs silent
    }
  }

  function prepareWhenIdle() {
    if (!planned) {
      planned = true;
      (window.requestIdleCallback || setTimeout)(make);
    }
  }

  function start() {
    make();
    if (audio !== null && !resumed) {
      resumed = true;
      audio.resume().then(suspendSoon);
    }
  }

  function suspendSoon() {
    clearTimeout(idleTimer);
    idleTimer = setTimeout(function () {
      if (tone === null && audio !== null) {
        audio.suspend();
      }
    }, 500);
  }

  function sounds() {
    return audio !== null && audio.state !== 'closed' && resumed;
  }

  function toneStart(hz) {
    tone = { hz: hz, start: 0 };
    if (!sounds()) {
      return;
    }
    clearTimeout(idleTimer);
    audio.resume();
    tone.start = audio.currentTime;
    oscillator.frequency.setValueAtTime(hz, tone.start);
    scheduleEnd(null);
  }

  // Up at the start; with a length, held until then and released, a short
  // release keeping it from clicking.
  function scheduleEnd(lengthMs) {
    const level = gain.gain;
    level.cancelScheduledValues(0);
    level.setValueAtTime(0, tone.start);
    level.linearRampToValueAtTime(0.08, tone.start + 0.001);
    if (lengthMs !== null) {
      const end = tone.start + lengthMs / 1000;
      level.setValueAtTime(0.08, Math.max(end, tone.start + 0.001));
      level.linearRampToValueAtTime(0, end + 0.001);
    }
  }

  function toneLength(lengthMs) {
    if (tone !== null && sounds()) {
      scheduleEnd(lengthMs);
    }
  }

  function toneEnd(hz, lengthMs) {
    AffineState.toneSounded(hz, lengthMs);
    if (tone !== null && sounds()) {
      scheduleEnd(lengthMs);
    }
    tone = null;
    suspendSoon();
  }

  return {
    prepareWhenIdle: prepareWhenIdle, start: start, toneStart: toneStart, toneLength: toneLength,
    toneEnd: toneEnd,
  };
})();

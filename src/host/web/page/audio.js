// The beep: a square wave for exactly the program's pauses while it
// sounds. Browsers let audio start only after a key or a tap (start());
// between beeps the audio is suspended, so that it costs nothing while
// idle. Every tone that ends is recorded for the tests (AffineState).
//
//   AffineAudio.start(), toneStart(hz), toneLength(lengthMs),
//   toneEnd(hz, lengthMs)
var AffineAudio = (function () {
  'use strict';

  let audio = null;
  let tone = null;  // { hz, oscillator, gain, start }
  let idleTimer = 0;

  function start() {
    if (audio !== null) {
      return;
    }
    try {
      audio = new AudioContext();
      audio.resume().then(suspendSoon);
    } catch (e) {
      audio = null;  // no audio: the program runs silent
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

  function toneStart(hz) {
    tone = { hz: hz, oscillator: null, gain: null, start: 0 };
    if (audio === null || audio.state === 'closed') {
      return;
    }
    clearTimeout(idleTimer);
    audio.resume();
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = hz;
    tone.start = audio.currentTime;
    gain.gain.setValueAtTime(0, tone.start);
    gain.gain.linearRampToValueAtTime(0.08, tone.start + 0.001);
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(tone.start);
    tone.oscillator = oscillator;
    tone.gain = gain;
  }

  // A short release after the tone's length keeps it from clicking.
  function scheduleEnd(lengthMs) {
    const end = tone.start + lengthMs / 1000;
    tone.gain.gain.cancelScheduledValues(0);
    tone.gain.gain.setValueAtTime(0.08, Math.max(end, tone.start + 0.001));
    tone.gain.gain.linearRampToValueAtTime(0, end + 0.001);
  }

  function toneLength(lengthMs) {
    if (tone !== null && tone.oscillator !== null) {
      scheduleEnd(lengthMs);
    }
  }

  function toneEnd(hz, lengthMs) {
    AffineState.toneSounded(hz, lengthMs);
    if (tone !== null && tone.oscillator !== null) {
      scheduleEnd(lengthMs);
      tone.oscillator.stop(tone.start + lengthMs / 1000 + 0.01);
    }
    tone = null;
    suspendSoon();
  }

  return { start: start, toneStart: toneStart, toneLength: toneLength, toneEnd: toneEnd };
})();

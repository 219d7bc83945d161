// The on-screen keys for touch screens, shown once the page is touched:
// the same keystrokes as the keys they name, by their KeyboardEvent.code.
// Held down, the keys that work the frame repeat as a keyboard's do (after
// kRepeatDelayMs, kRepeatPerSecond a second). Shift latches: a tap holds
// it, shown held, for every key after until a second tap lets it go. Once
// a run has ended, their Enter starts the next.
var AffineTouch = (function () {
  'use strict';

  const P = AffineProtocol;
  const body = document.body;
  const pad = document.getElementById('touch-keys');
  const codes = {
    Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
    PgUp: 'PageUp', PgDn: 'PageDown', Enter: 'Enter', Space: 'Space', Esc: 'Escape',
    AnyKey: 'KeyX',
  };
  const kRepeatDelayMs = 500;
  const kRepeatPerSecond = 30;
  const repeats = new Set(['Left', 'Right', 'Up', 'Down', 'PgUp', 'PgDn']);
  const shiftButton = pad.querySelector('[data-key="Shift"]');
  let shift = false;
  let held = null;  // { key, pointerId, since, sent, timer } while a key is held
  let sent = 0;     // keys the on-screen keys gave, for tests

  function setShift(on) {
    shift = on;
    shiftButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  function press(key) {
    if (AffineProgram.restartPending()) {
      if (key === 'Enter') {
        AffinePage.restart();
      }
      return;
    }
    if (AffineProgram.sendKey(codes[key], shift ? P.kModifierShift : 0,
                              shift ? P.kLeftShift : 0)) {
      sent += 1;
    }
  }

  // The repeats due by now since the key went down: as many as the rate
  // gives, however late the timer fires.
  function repeat() {
    if (held === null) {
      return;
    }
    const due = Math.floor((performance.now() - held.since - kRepeatDelayMs) *
                           kRepeatPerSecond / 1000) + 1;
    while (held.sent < due) {
      held.sent += 1;
      press(held.key);
    }
    held.timer = setTimeout(repeat, 1000 / kRepeatPerSecond);
  }

  function letGo() {
    if (held !== null) {
      clearTimeout(held.timer);
      held = null;
    }
  }

  pad.addEventListener('pointerdown', function (event) {
    const button = event.target.closest('button[data-key]');
    if (!button || event.button !== 0) {
      return;
    }
    event.preventDefault();
    AffineAudio.start();
    letGo();
    const key = button.dataset.key;
    if (key === 'Shift') {
      setShift(!shift);
      return;
    }
    press(key);
    if (repeats.has(key)) {
      button.setPointerCapture(event.pointerId);
      held = { key: key, pointerId: event.pointerId, since: performance.now(), sent: 0, timer: 0 };
      held.timer = setTimeout(repeat, kRepeatDelayMs);
    }
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    pad.addEventListener(type, function (event) {
      if (held !== null && held.pointerId === event.pointerId) {
        letGo();
      }
    });
  }
  // A held key is not a long press for the browser's menu.
  pad.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  function touched() {
    body.classList.add('touch');
    AffineScreen.layout();
  }
  window.addEventListener('touchstart', touched, { once: true, passive: true });
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') {
      touched();
    }
  }, { passive: true });

  return {
    // For tests: the keys the on-screen keys gave so far.
    sent: function () { return sent; },
  };
})();

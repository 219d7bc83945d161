// Keys from the keyboard, by position (KeyboardEvent.code), to the program,
// which gives them their keystrokes (key_map.cpp). A few stay the page's:
// Alt+Enter is fullscreen; once a run has ended, Enter starts the next;
// the browser keeps fullscreen (F11), its tools (F12), its shortcuts with
// Ctrl or Alt, and whatever comes with the system key.
//
//   AffineKeys.shiftFlags(): the Shift keys held now, as the program asks
var AffineKeys = (function () {
  'use strict';

  const P = AffineProtocol;
  const shiftHeld = new Set();  // 'ShiftLeft', 'ShiftRight'

  function modifiersOf(event) {
    return (event.shiftKey ? P.kModifierShift : 0) | (event.ctrlKey ? P.kModifierCtrl : 0) |
           (event.altKey ? P.kModifierAlt : 0) |
           (event.getModifierState('NumLock') ? P.kModifierNumLock : 0) |
           (event.getModifierState('CapsLock') ? P.kModifierCapsLock : 0);
  }

  function shiftFlags() {
    return (shiftHeld.has('ShiftLeft') ? P.kLeftShift : 0) |
           (shiftHeld.has('ShiftRight') ? P.kRightShift : 0);
  }

  function isEnter(code) {
    return code === 'Enter' || code === 'NumpadEnter';
  }

  window.addEventListener('keydown', function (event) {
    AffineAudio.start();
    if (event.code === 'ShiftLeft' || event.code === 'ShiftRight') {
      shiftHeld.add(event.code);
    }
    if (event.altKey && isEnter(event.code)) {
      event.preventDefault();
      if (!event.repeat) {
        AffineScreen.toggleFullscreen();
      }
      return;
    }
    if (AffineProgram.restartPending()) {
      if (isEnter(event.code)) {
        event.preventDefault();
        AffinePage.restart();
      }
      return;
    }
    if (event.metaKey || event.code === 'F11' || event.code === 'F12' ||
        event.target === document.getElementById('open-picture')) {
      return;
    }
    const breakKey = event.ctrlKey && (event.code === 'Pause' || event.code === 'ScrollLock');
    if (AffineProgram.sendKey(event.code, modifiersOf(event), shiftFlags()) &&
        (breakKey || !(event.ctrlKey || event.altKey))) {
      // The browser's own shortcuts (Ctrl+R, Ctrl+L, Alt+Left...) still work.
      event.preventDefault();
    }
  }, true);
  window.addEventListener('keyup', function (event) {
    shiftHeld.delete(event.code);
  }, true);
  window.addEventListener('blur', function () { shiftHeld.clear(); });

  return { shiftFlags: shiftFlags };
})();

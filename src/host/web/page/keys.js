// Keys from the keyboard, by position (KeyboardEvent.code), to the program,
// which gives them their keystrokes (key_map.cpp). A few stay the page's:
// Alt+Enter is fullscreen; Esc closes the Keys panel when it is open; once
// a run has ended, Enter starts the next; the browser keeps fullscreen
// (F11), its tools (F12), its shortcuts with Ctrl or Alt, and whatever
// comes with the system key.
//
// The screen and the controls in the bar have the keys in turn, as a
// game in a page does: while the screen has the focus (or nothing has, as
// the page opens) keys go to the program, Tab too; F10 takes the focus to
// the first control, where Tab, Enter and Space are the browser's; F10,
// Esc or a click on the screen give the keys back to it. F10 because the
// program ignores it (its keys hold no function key; it would only leave
// the title screen, as every key does), because it is the key that takes
// desktop programs from their work to their menus, and because the page
// has always had it from the browser (it went to the program before).
// Ctrl+M would reach the program as Enter; Ctrl+Tab never reaches a page.
//
//   AffineKeys.shiftFlags(): the Shift keys held now, as the program asks
var AffineKeys = (function () {
  'use strict';

  const P = AffineProtocol;
  const shiftHeld = new Set();  // 'ShiftLeft', 'ShiftRight'
  const stage = document.getElementById('stage');
  const bar = document.getElementById('bar');
  const keysPanel = document.getElementById('keys');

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

  // ---- the focus: the screen's, or the controls'
  function inControls() {
    return bar.contains(document.activeElement);
  }

  function toScreen() {
    stage.focus({ preventScroll: true });
  }

  function toControls() {
    const first = Array.from(bar.querySelectorAll(
      'a[href], button, input, select, textarea, summary, [tabindex]'))
      .find((e) => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length > 0);
    if (first) {
      first.focus();
    }
  }

  function isLeaveKey(event) {
    return event.code === 'F10' && !event.shiftKey && !event.ctrlKey && !event.altKey &&
           !event.metaKey;
  }

  // A click or a tap on a control leaves the keys with the screen, as the
  // controls always have; Enter or Space on one keeps the focus there.
  bar.addEventListener('click', function (event) {
    if (event.detail > 0) {
      toScreen();
    }
  });
  // Fullscreen hides the bar, and with it the control that had the keys.
  document.addEventListener('fullscreenchange', function () {
    if (document.fullscreenElement && inControls()) {
      toScreen();
    }
  });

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
    if (event.code === 'Escape' && keysPanel.open) {
      event.preventDefault();
      keysPanel.open = false;
      return;
    }
    if (isLeaveKey(event)) {
      event.preventDefault();
      if (inControls()) {
        toScreen();
      } else {
        toControls();
      }
      return;
    }
    if (inControls()) {
      if (event.code === 'Escape') {
        event.preventDefault();
        toScreen();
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
    if (event.metaKey || event.code === 'F11' || event.code === 'F12') {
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

// The on-screen keys for touch screens, shown once the page is touched:
// the same keystrokes as the keys they name, by their KeyboardEvent.code.
// Their Shift stays held until the next key; once a run has ended, their
// Enter starts the next.
(function () {
  'use strict';

  const P = AffineProtocol;
  const body = document.body;
  const codes = {
    Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
    PgUp: 'PageUp', PgDn: 'PageDown', Enter: 'Enter', Space: 'Space', Esc: 'Escape',
    AnyKey: 'KeyX',
  };
  const shiftButton = document.querySelector('#touch-keys [data-key="Shift"]');
  let shift = false;

  function setShift(on) {
    shift = on;
    shiftButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  document.getElementById('touch-keys').addEventListener('click', function (event) {
    const button = event.target.closest('button[data-key]');
    if (!button) {
      return;
    }
    AffineAudio.start();
    const key = button.dataset.key;
    if (key === 'Shift') {
      setShift(!shift);
      return;
    }
    if (AffineProgram.restartPending()) {
      if (key === 'Enter') {
        AffinePage.restart();
      }
      return;
    }
    const shifted = shift;
    setShift(false);
    AffineProgram.sendKey(codes[key], shifted ? P.kModifierShift : 0, shifted ? P.kLeftShift : 0);
  });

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
})();

// What the page shows of its state, and what tests (and the curious) read:
// - the body's data-state: 'running', 'waiting' (the program waits for a
//   key), 'ended:CODE' (the run has ended with that exit status);
// - the status line (#status), an error in its own colour;
// - window.affineDemo: the tones sounded ({ hz, ms }, in order), the keys
//   still queued for the program and those dropped because the queue was
//   full, screenshotPng(), the screen as the Screenshot button saves it,
//   warmUp(), the warm-up run now (true when it ran: the program waited
//   for a key), and the pictures still being opened.
//
//   AffineState.set(state), AffineState.say(text, isError),
//   AffineState.toneSounded(hz, ms), AffineState.provide(sources)
var AffineState = (function () {
  'use strict';

  const body = document.body;
  const statusLine = document.getElementById('status');
  const tones = [];
  // What the live figures come from, once the page's parts are there.
  let sources = {
    keysQueued: function () { return 0; },
    keysDropped: function () { return 0; },
    screenshotPng: function () { return Promise.reject(new Error('no program yet')); },
    warmUp: function () { return false; },
    picturesOpening: function () { return 0; },
  };

  window.affineDemo = {
    tones: tones,
    get keysQueued() { return sources.keysQueued(); },
    get keysDropped() { return sources.keysDropped(); },
    screenshotPng: function () { return sources.screenshotPng(); },
    warmUp: function () { return sources.warmUp(); },
    get picturesOpening() { return sources.picturesOpening(); },
  };

  function set(state) {
    if (body.dataset.state !== state) {
      body.dataset.state = state;
    }
  }

  function say(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', !!isError);
  }

  function toneSounded(hz, ms) {
    tones.push({ hz: hz, ms: ms });
  }

  // sources: { keysQueued(), keysDropped(), screenshotPng(), warmUp(),
  // picturesOpening() }.
  function provide(given) {
    sources = given;
  }

  return { set: set, say: say, toneSounded: toneSounded, provide: provide };
})();

// The page around the program, put together from its parts, each a script
// of its own, loaded in this order:
//   protocol.js  the values the page and the program exchange (generated)
//   png.js       the screenshot as a palette PNG
//   state.js     what the page shows of its state, and what tests read
//   program.js   the program's calls and its sleeps
//   zip.js       zips read and written, deflate both ways
//   session.js   undo and redo, sessions saved, shared and opened
//   screen.js    the screen on the canvas, scaled to fit; fullscreen
//   panel.js     the panel, the ghost and slow motion
//   audio.js     the beep
//   keys.js      keys from the keyboard
//   touch.js     the on-screen keys
//   pictures.js  pictures opened or dropped
// and this glue: the end of a run and Start again, the Screenshot button,
// the program's console, and AffinePage, the one object that library.js
// hands the host's calls (page_calls.hpp) to.
var AffinePage = (function () {
  'use strict';

  const endedBox = document.getElementById('ended');
  let screenshots = 0;
  let wrote = '';  // what the run wrote to its console (a run-time error's message)

  function screenshotPng() {
    return AffinePng.palettePng(AffineProgram.screenshot());
  }

  AffineState.provide({ keysQueued: AffineProgram.keysQueued,
                        keysDropped: AffineProgram.keysDropped, screenshotPng: screenshotPng,
                        warmUp: AffineProgram.warmUp, picturesOpening: AffinePictures.opening });

  // Once the title screen shows, the page's idle time makes the audio and
  // warms the transfer up.
  function sleepUntilKey(wakeUp, timeoutMs) {
    AffineProgram.sleepUntilKey(wakeUp, timeoutMs);
    AffineAudio.prepareWhenIdle();
    AffineProgram.warmUpWhenIdle();
  }

  // The status line says so too, whatever it said of the run (the picture
  // it showed), after what the program wrote.
  function ended(exitCode) {
    AffineState.set('ended:' + exitCode);
    document.getElementById('exit-status').textContent = String(exitCode);
    endedBox.hidden = false;
    const end = 'the program has ended with exit status ' + exitCode;
    AffineState.say(wrote ? wrote + '; ' + end : end, wrote !== '');
  }

  function consoleText(text) {
    console.log(text);
    wrote = (wrote + text).trim();
    AffineState.say(wrote, true);
  }

  function restart() {
    if (!AffineProgram.restartPending()) {
      return;
    }
    endedBox.hidden = true;
    wrote = '';
    AffineState.say('');
    AffineProgram.restart();
  }
  document.getElementById('restart').addEventListener('click', restart);

  document.getElementById('screenshot').addEventListener('click', async function () {
    if (!AffineProgram.ready()) {
      return;
    }
    const png = await screenshotPng();
    screenshots += 1;
    const name = 'image' + String(screenshots).padStart(4, '0') + '.png';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
    link.download = name;
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    AffineState.say('screenshot saved as ' + name);
  });

  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };

  return {
    restart: restart,
    // The host's calls.
    present: AffineScreen.present,
    sleepUntilKey: sleepUntilKey,
    sleepUntilRestart: AffineProgram.sleepUntilRestart,
    sleepUntilFrame: AffineProgram.sleepUntilFrame,
    shiftFlags: AffineKeys.shiftFlags,
    toneStart: AffineAudio.toneStart,
    toneLength: AffineAudio.toneLength,
    toneEnd: AffineAudio.toneEnd,
    console: consoleText,
    explained: AffinePanel.update,
    ended: ended,
  };
})();

// The program as the page's scripts see it: the calls that main.cpp
// exports behind plain functions, with the values of protocol.hpp
// (AffineProtocol), and its two sleeps, which the page wakes from here.
//
// Keys go to the host, which queues them; a program asleep in its key
// wait is woken right after, with no compiled code on the stack, as
// ASYNCIFY requires. Nothing reaches the program before its runtime is up
// (ready()); until then keys and pictures are dropped.
var AffineProgram = (function () {
  'use strict';

  const P = AffineProtocol;
  let ready = false;
  let wakeKey = null;  // wakes the program's key wait
  let wakeTimer = 0;
  let wakeRestart = null;  // starts a new run

  Module.onRuntimeInitialized = function () { ready = true; };

  // ---- the sleeps (page_calls.hpp, through library.js)
  function sleepUntilKey(wakeUp, timeoutMs) {
    wakeKey = wakeUp;
    AffineState.set('waiting');
    if (timeoutMs !== P.kNoTimeout) {
      wakeTimer = setTimeout(wake, timeoutMs);
    }
  }

  // Wakes the key wait; a busy program takes the queued keys when it next
  // waits.
  function wake() {
    if (wakeKey === null) {
      return;
    }
    const wakeUp = wakeKey;
    wakeKey = null;
    clearTimeout(wakeTimer);
    AffineState.set('running');
    wakeUp();
  }

  function sleepUntilRestart(wakeUp) {
    wakeRestart = wakeUp;
  }

  // Whether a run has ended and the next waits to be started.
  function restartPending() {
    return wakeRestart !== null;
  }

  function restart() {
    if (wakeRestart === null) {
      return;
    }
    const wakeUp = wakeRestart;
    wakeRestart = null;
    AffineState.set('running');
    wakeUp();
  }

  // ---- keys
  // modifiers: P.kModifier bits; shiftFlags: the Shift keys held as the key
  // went down (P.kLeftShift, P.kRightShift). True when the program takes it.
  function sendKey(code, modifiers, shiftFlags) {
    if (!ready) {
      return false;
    }
    const taken = Module.ccall('WebKeyDown', 'number', ['string', 'number', 'number'],
                               [code, modifiers, shiftFlags]) !== 0;
    if (taken) {
      wake();
    }
    return taken;
  }

  function keysQueued() {
    return ready ? Module._WebKeysQueued() : 0;
  }

  // Keys typed while the host's buffer was full (P.kKeyBuffer keys), and
  // dropped as a keyboard drops them.
  function keysDropped() {
    return ready ? Module._WebKeysDropped() : 0;
  }

  // ---- the screen as a screenshot shows it: { width, height, aspectX,
  // aspectY, palette, pixels }, as AffinePng takes it.
  function screenshot() {
    const at = Module._WebScreenshot();
    const words = new DataView(HEAPU8.buffer, at, P.kShotPalette);
    const width = words.getInt32(P.kShotWidth, true);
    const height = words.getInt32(P.kShotHeight, true);
    const palette = at + P.kShotPalette;
    const pixels = at + P.kShotPixels;
    return {
      width: width, height: height,
      aspectX: words.getInt32(P.kShotAspectX, true), aspectY: words.getInt32(P.kShotAspectY, true),
      palette: HEAPU8.slice(palette, palette + 3 * P.kShotColours),
      pixels: HEAPU8.slice(pixels, pixels + width * height),
    };
  }

  // ---- pictures
  // Runs call(address) with bytes in the program's memory, or says that
  // the memory is not there. Its lengths are 32-bit: a larger one would
  // wrap to a small allocation.
  function withCopy(bytes, call) {
    const noMemory = 'not enough memory for the picture';
    if (bytes.length > 0x7fffffff) {
      throw new Error(noMemory);
    }
    const at = Module._malloc(Math.max(1, bytes.length));
    if (at === 0) {
      throw new Error(noMemory);
    }
    try {
      HEAPU8.set(bytes, at);
      return call(at);
    } finally {
      Module._free(at);
    }
  }

  // A file's bytes, judged by the picture library's rules: { served: true }
  // for a PCX file, now shown; { refused: why }; or { maxPixels }, the most
  // pixels its picture may have once the browser has decoded it.
  function openFile(bytes) {
    const answer = withCopy(bytes, function (at) {
      return Module._WebOpenFile(at, bytes.length);
    });
    if (answer === P.kFileServed) {
      return { served: true };
    }
    if (answer === P.kFileRefused) {
      return { refused: UTF8ToString(Module._WebRefusal()) };
    }
    return { maxPixels: answer };
  }

  // Why a decoded picture of this size is refused, or ''.
  function checkSize(width, height, maxPixels) {
    return UTF8ToString(Module._WebCheckSize(width, height, maxPixels));
  }

  // The most pixels that openPicture takes.
  function wholePixels() {
    return Module._WebWholePixels();
  }

  // Decoded pixels (an ImageData) served as my.pcx; why not, or ''.
  function openPicture(image) {
    return withCopy(image.data, function (at) {
      return UTF8ToString(Module._WebOpenPicture(at, image.width, image.height));
    });
  }

  return {
    ready: function () { return ready; },
    sleepUntilKey: sleepUntilKey,
    wake: wake,
    sleepUntilRestart: sleepUntilRestart,
    restartPending: restartPending,
    restart: restart,
    sendKey: sendKey,
    keysQueued: keysQueued,
    keysDropped: keysDropped,
    screenshot: screenshot,
    openFile: openFile,
    checkSize: checkSize,
    wholePixels: wholePixels,
    openPicture: openPicture,
  };
})();

// The program as the page's scripts see it: the calls that main.cpp
// exports behind plain functions, with the values of protocol.hpp
// (AffineProtocol), and its three sleeps, which the page wakes from here;
// and the warm-up of the transfer.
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

  // After the browser has made the next frame, with whatever changed (or
  // after a while, where a hidden page makes none).
  function afterFrame() {
    return new Promise(function (resolve) {
      const timer = setTimeout(resolve, 50);
      requestAnimationFrame(function () {
        setTimeout(function () { clearTimeout(timer); resolve(); }, 0);
      });
    });
  }

  // The program, busy, gave up its time slice and waits for the frame
  // that shows what it drew; keys meanwhile are queued.
  function sleepUntilFrame(wakeUp) {
    afterFrame().then(wakeUp);
  }

  // ---- the warm-up: the browser runs a function in its fast code only
  // once the function has kept it busy for a while, so a few transfers on
  // a scratch machine (WebWarmUp) run while the page is idle after the
  // title screen shows, and the user's first transfer runs as fast as the
  // later ones. Only while the program sleeps in its key wait; "?warm-up=no"
  // in the page's address leaves it out (the tests compare).
  let warmedUp = new URLSearchParams(location.search).get('warm-up') === 'no';
  function warmUp() {
    if (!ready || wakeKey === null) {
      return false;
    }
    Module._WebWarmUp();
    return true;
  }

  function warmUpWhenIdle() {
    if (!warmedUp) {
      warmedUp = true;
      (window.requestIdleCallback || setTimeout)(function () {
        if (!warmUp()) {
          warmedUp = false;  // busy: at the next wait
        }
      });
    }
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

  // The size to decode the file that openFile judged last at, its picture
  // being width x height: { width, height }.
  function decodeSize(width, height) {
    const at = Module._WebDecodeSize(width, height);
    const words = new DataView(HEAPU8.buffer, at, P.kDecodeHeight + 4);
    return { width: words.getInt32(P.kDecodeWidth, true),
             height: words.getInt32(P.kDecodeHeight, true) };
  }

  // A decoded picture in strips: pictureBegin(width, height), then
  // pictureRows(firstRow, rows, pixels) with the RGBA bytes of each strip
  // until every row has come, then pictureEnd(), which serves it as
  // my.pcx. Begin and end answer why not, or ''.
  let strip = 0;  // the strips' buffer in the program's memory
  let stripBytes = 0;
  function pictureBegin(width, height) {
    return UTF8ToString(Module._WebPictureBegin(width, height));
  }

  function pictureRows(firstRow, rows, pixels) {
    if (pixels.length > stripBytes) {
      Module._free(strip);
      strip = Module._malloc(pixels.length);
      stripBytes = strip === 0 ? 0 : pixels.length;
      if (strip === 0) {
        throw new Error('not enough memory for the picture');
      }
    }
    HEAPU8.set(pixels, strip);
    Module._WebPictureRows(strip, firstRow, rows);
  }

  function pictureEnd() {
    Module._free(strip);
    strip = 0;
    stripBytes = 0;
    return UTF8ToString(Module._WebPictureEnd());
  }

  return {
    ready: function () { return ready; },
    sleepUntilKey: sleepUntilKey,
    wake: wake,
    sleepUntilRestart: sleepUntilRestart,
    sleepUntilFrame: sleepUntilFrame,
    afterFrame: afterFrame,
    warmUp: warmUp,
    warmUpWhenIdle: warmUpWhenIdle,
    restartPending: restartPending,
    restart: restart,
    sendKey: sendKey,
    keysQueued: keysQueued,
    keysDropped: keysDropped,
    screenshot: screenshot,
    openFile: openFile,
    checkSize: checkSize,
    decodeSize: decodeSize,
    pictureBegin: pictureBegin,
    pictureRows: pictureRows,
    pictureEnd: pictureEnd,
  };
})();

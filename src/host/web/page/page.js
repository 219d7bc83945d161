// The page around the program: the screen on the canvas, scaled to fit;
// keys from the keyboard and the on-screen keys; the beep; pictures opened
// or dropped; the screenshot; fullscreen; the state that tests read.
//
// Keys go to the host (WebKeyDown in main.cpp), which queues them; a
// program asleep in its key wait is woken right after, with no compiled
// code on the stack, as ASYNCIFY requires.
'use strict';

var AffinePage = (function () {
  const body = document.body;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const statusLine = document.getElementById('status');
  let ready = false;
  let wakeKey = null;  // wakes the program's key wait
  let wakeTimer = 0;
  let wakeRestart = null;  // starts a new run
  const shiftHeld = new Set();  // 'ShiftLeft', 'ShiftRight'
  let touchShift = false;
  let audio = null;
  let tone = null;  // { hz, gain (the AudioParam), start }
  let audioIdleTimer = 0;
  let screenshots = 0;

  // What tests (and the curious) read.
  const demo = {
    tones: [],
    get keysQueued() { return ready ? Module._WebKeysQueued() : 0; },
    screenshotPng: screenshotPng,
  };
  window.affineDemo = demo;

  function setState(state) {
    if (body.dataset.state !== state) {
      body.dataset.state = state;
    }
  }

  function say(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', !!isError);
  }

  // ---- the screen: #screen holds it pixel for pixel (what screenshots and
  // tests read); #view shows it, scaled to fit.
  // rgba: the whole screen; only its rows firstRow.. firstRow + rowCount - 1
  // changed.
  function present(rgba, width, height, firstRow, rowCount) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    context.putImageData(new ImageData(pixels, width, height), 0, 0, 0, firstRow, width, rowCount);
    showSoon();
  }

  // The largest 4:3 area that fits, in the display's own pixels, both modes
  // alike (text's 720x400 has narrow pixels), letterboxed in black. The
  // screen is first enlarged by whole numbers to at least that size, every
  // pixel a block of the same size, then brought to it in one smooth step:
  // no column or row of the screen is dropped or doubled, so thin strokes
  // of letters survive any scale, and edges stay sharp.
  const view = document.getElementById('view');
  const viewContext = view.getContext('2d', { alpha: false });
  const prescaled = document.createElement('canvas');
  const prescaledContext = prescaled.getContext('2d', { alpha: false });
  let showing = 0;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const unit = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / 4,
                                                 stage.clientHeight * ratio / 3)));
    if (view.width !== unit * 4 || view.height !== unit * 3) {
      view.width = unit * 4;
      view.height = unit * 3;
    }
    view.style.width = view.width / ratio + 'px';
    view.style.height = view.height / ratio + 'px';
    show();
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  new ResizeObserver(layout).observe(stage);

  // At most once a frame, however many rows the program changes.
  function showSoon() {
    if (showing === 0) {
      showing = requestAnimationFrame(show);
    }
  }

  function show() {
    cancelAnimationFrame(showing);
    showing = 0;
    const across = Math.max(1, Math.ceil(view.width / canvas.width));
    const down = Math.max(1, Math.ceil(view.height / canvas.height));
    let source = canvas;
    if (canvas.width * across !== view.width || canvas.height * down !== view.height) {
      if (prescaled.width !== canvas.width * across ||
          prescaled.height !== canvas.height * down) {
        prescaled.width = canvas.width * across;
        prescaled.height = canvas.height * down;
      }
      prescaledContext.imageSmoothingEnabled = false;
      prescaledContext.drawImage(canvas, 0, 0, prescaled.width, prescaled.height);
      source = prescaled;
    }
    // Linear from the enlarged screen; where the page is smaller than the
    // screen itself, an average that takes in every pixel.
    viewContext.imageSmoothingEnabled = source !== canvas;
    viewContext.imageSmoothingQuality =
      canvas.width > view.width || canvas.height > view.height ? 'high' : 'low';
    viewContext.drawImage(source, 0, 0, view.width, view.height);
  }

  // ---- waking the program
  function sleepUntilKey(wakeUp, timeoutMs) {
    wakeKey = wakeUp;
    setState('waiting');
    makeAudioWhenIdle();
    warmUpWhenIdle();
    if (timeoutMs >= 0) {
      wakeTimer = setTimeout(wake, timeoutMs);
    }
  }

  function wake() {
    if (wakeKey === null) {
      return;  // busy: it takes the queued keys when it next waits
    }
    const wakeUp = wakeKey;
    wakeKey = null;
    clearTimeout(wakeTimer);
    setState('running');
    wakeUp();
  }

  // ---- the warm-up: the browser runs a function in its fast code only
  // once the function has kept it busy for a while, so a few transfers on
  // a scratch machine (main.cpp's WebWarmUp) run while the page is idle
  // after the title screen shows, and the user's first transfer runs as
  // fast as the later ones. Only while the program sleeps in a key wait;
  // "?warm-up=no" in the address leaves it out (the tests compare).
  let warmedUp = new URLSearchParams(location.search).get('warm-up') === 'no';
  function warmUp() {
    if (wakeKey !== null) {
      Module._WebWarmUp(3);
      return true;
    }
    return false;
  }
  demo.warmUp = warmUp;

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

  function sleepUntilRestart(wakeUp) {
    wakeRestart = wakeUp;
  }

  // After the browser has made the next frame, with whatever changed (or
  // after a while, where a hidden page makes none).
  function afterPaint() {
    return new Promise(function (resolve) {
      const timer = setTimeout(resolve, 50);
      requestAnimationFrame(function () {
        setTimeout(function () { clearTimeout(timer); resolve(); }, 0);
      });
    });
  }

  // Busy work goes on once its frame is made; keys meanwhile are queued.
  function sleepUntilFrame(wakeUp) {
    afterPaint().then(wakeUp);
  }

  function restart() {
    if (wakeRestart === null) {
      return;
    }
    const wakeUp = wakeRestart;
    wakeRestart = null;
    document.getElementById('ended').hidden = true;
    setState('running');
    wakeUp();
  }
  document.getElementById('restart').addEventListener('click', restart);

  function ended(exitCode) {
    setState('ended:' + exitCode);
    document.getElementById('exit-status').textContent = String(exitCode);
    document.getElementById('ended').hidden = false;
  }

  // ---- keys
  // shiftFlags: the Shift keys held as the key went down (left 2, right 1).
  function sendKey(code, modifiers, shiftFlags) {
    if (!ready) {
      return false;
    }
    const taken = Module.ccall('WebKeyDown', 'number', ['string', 'number', 'number'],
                               [code, modifiers, shiftFlags]);
    if (taken) {
      wake();
    }
    return taken !== 0;
  }

  function modifiersOf(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.getModifierState('NumLock') ? 8 : 0) |
           (event.getModifierState('CapsLock') ? 16 : 0);
  }

  window.addEventListener('keydown', function (event) {
    startAudio();
    if (event.code === 'ShiftLeft' || event.code === 'ShiftRight') {
      shiftHeld.add(event.code);
    }
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
      event.preventDefault();
      if (!event.repeat) {
        toggleFullscreen();
      }
      return;
    }
    if (wakeRestart !== null) {
      if (event.code === 'Enter' || event.code === 'NumpadEnter') {
        event.preventDefault();
        restart();
      }
      return;
    }
    // The browser keeps fullscreen (F11), its tools (F12) and whatever
    // comes with the system key.
    if (event.metaKey || event.code === 'F11' || event.code === 'F12' ||
        event.target === document.getElementById('open-picture')) {
      return;
    }
    const breakKey = event.ctrlKey && (event.code === 'Pause' || event.code === 'ScrollLock');
    if (sendKey(event.code, modifiersOf(event), shiftFlags()) &&
        (breakKey || !(event.ctrlKey || event.altKey))) {
      // The browser's own shortcuts (Ctrl+R, Ctrl+L, Alt+Left...) still work.
      event.preventDefault();
    }
  }, true);
  window.addEventListener('keyup', function (event) {
    shiftHeld.delete(event.code);
  }, true);
  window.addEventListener('blur', function () { shiftHeld.clear(); });

  function shiftFlags() {
    return (shiftHeld.has('ShiftLeft') ? 2 : 0) | (shiftHeld.has('ShiftRight') ? 1 : 0);
  }

  // ---- on-screen keys: the same keystrokes as the keys they name. Shift
  // stays held until the next key.
  const touchCodes = {
    Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
    PgUp: 'PageUp', PgDn: 'PageDown', Enter: 'Enter', Space: 'Space', Esc: 'Escape',
    AnyKey: 'KeyX',
  };
  const touchShiftButton = document.querySelector('#touch-keys [data-key="Shift"]');
  function setTouchShift(on) {
    touchShift = on;
    touchShiftButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  document.getElementById('touch-keys').addEventListener('click', function (event) {
    const button = event.target.closest('button[data-key]');
    if (!button) {
      return;
    }
    startAudio();
    const key = button.dataset.key;
    if (key === 'Shift') {
      setTouchShift(!touchShift);
      return;
    }
    if (wakeRestart !== null) {
      if (key === 'Enter') {
        restart();
      }
      return;
    }
    const shift = touchShift;
    setTouchShift(false);
    sendKey(touchCodes[key], shift ? 1 : 0, shift ? 2 : 0);
  });
  function touched() {
    body.classList.add('touch');
    layout();
  }
  window.addEventListener('touchstart', touched, { once: true, passive: true });
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') {
      touched();
    }
  }, { passive: true });

  // ---- the beep: a square wave for exactly the program's pauses while
  // it sounds. Making the audio context takes tens of milliseconds, so the
  // page makes it once idle after the title screen shows, with the one
  // oscillator and gain that every beep uses: a beep only schedules the
  // gain, which costs the program's work nothing. Browsers let audio start
  // only after a key or a tap, which resumes it; between beeps it is
  // suspended, so that it costs nothing while idle.
  let beeper = null;  // { oscillator, gain }, running from the start

  function makeAudio() {
    if (audio !== null) {
      return;
    }
    try {
      audio = new AudioContext();
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      oscillator.type = 'square';
      gain.gain.value = 0;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
      beeper = { oscillator: oscillator, gain: gain };
    } catch (e) {
      audio = null;  // no audio: the program runs silent
    }
  }

  let audioPlanned = false;
  function makeAudioWhenIdle() {
    if (!audioPlanned) {
      audioPlanned = true;
      (window.requestIdleCallback || setTimeout)(makeAudio);
    }
  }

  let audioResumed = false;
  function startAudio() {
    makeAudio();
    if (audio !== null && !audioResumed) {
      audioResumed = true;
      audio.resume().then(suspendAudioSoon);
    }
  }

  function suspendAudioSoon() {
    clearTimeout(audioIdleTimer);
    audioIdleTimer = setTimeout(function () {
      if (tone === null && audio !== null) {
        audio.suspend();
      }
    }, 500);
  }

  function toneStart(hz) {
    tone = { hz: hz, gain: null, start: 0 };
    if (audio === null || audio.state === 'closed' || !audioResumed) {
      return;
    }
    clearTimeout(audioIdleTimer);
    audio.resume();
    tone.start = audio.currentTime;
    tone.gain = beeper.gain.gain;
    beeper.oscillator.frequency.setValueAtTime(hz, tone.start);
    tone.gain.cancelScheduledValues(0);
    tone.gain.setValueAtTime(0, tone.start);
    tone.gain.linearRampToValueAtTime(0.08, tone.start + 0.001);
  }

  // A short release after the tone's length keeps it from clicking.
  function scheduleEnd(lengthMs) {
    const end = tone.start + lengthMs / 1000;
    tone.gain.cancelScheduledValues(0);
    tone.gain.setValueAtTime(0, tone.start);
    tone.gain.linearRampToValueAtTime(0.08, tone.start + 0.001);
    tone.gain.setValueAtTime(0.08, Math.max(end, tone.start + 0.001));
    tone.gain.linearRampToValueAtTime(0, end + 0.001);
  }

  function toneLength(lengthMs) {
    if (tone !== null && tone.gain !== null) {
      scheduleEnd(lengthMs);
    }
  }

  function toneEnd(hz, lengthMs) {
    demo.tones.push({ hz: hz, ms: lengthMs });
    if (tone !== null && tone.gain !== null) {
      scheduleEnd(lengthMs);
    }
    tone = null;
    suspendAudioSoon();
  }

  // ---- fullscreen
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', function (event) {
    event.currentTarget.blur();
    toggleFullscreen();
  });

  // ---- screenshot: an 8-bit palette PNG, each pixel its colour number,
  // the palette the colours, pHYs the pixel's shape, as the window saves.
  const crcTable = (function () {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      }
      table[n] = c >>> 0;
    }
    return table;
  })();

  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) {
      out[4 + i] = type.charCodeAt(i);
    }
    out.set(data, 8);
    let crc = 0xFFFFFFFF;
    for (let i = 4; i < 8 + data.length; ++i) {
      crc = crcTable[(crc ^ out[i]) & 0xFF] ^ (crc >>> 8);
    }
    view.setUint32(8 + data.length, (crc ^ 0xFFFFFFFF) >>> 0);
    return out;
  }

  async function screenshotPng() {
    const at = Module._WebScreenshot();
    const words = new Int32Array(HEAPU8.buffer, at, 4);
    const width = words[0], height = words[1], aspectX = words[2], aspectY = words[3];
    const palette = HEAPU8.slice(at + 16, at + 64);
    const pixels = HEAPU8.subarray(at + 64, at + 64 + width * height);
    const rows = new Uint8Array((width + 1) * height);  // filter byte 0, then the row
    for (let y = 0; y < height; ++y) {
      rows.set(pixels.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
    }
    const compressed = new Uint8Array(await new Response(
      new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'))).arrayBuffer());
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header.set([8, 3, 0, 0, 0], 8);  // 8 bits, palette, deflate, filters, no interlace
    const physical = new Uint8Array(9);
    const physicalView = new DataView(physical.buffer);
    // More pixels per unit across than down where a pixel is narrow.
    physicalView.setUint32(0, aspectY);
    physicalView.setUint32(4, aspectX);
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    const parts = [signature, chunk('IHDR', header), chunk('PLTE', palette),
                   chunk('pHYs', physical), chunk('IDAT', compressed),
                   chunk('IEND', new Uint8Array(0))];
    const png = new Uint8Array(parts.reduce(function (n, p) { return n + p.length; }, 0));
    let offset = 0;
    for (const part of parts) {
      png.set(part, offset);
      offset += part.length;
    }
    return png;
  }

  document.getElementById('screenshot').addEventListener('click', async function (event) {
    event.currentTarget.blur();
    if (!ready) {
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
    say('screenshot saved as ' + name);
  });

  // ---- pictures: a PCX as it is; anything the browser decodes through
  // the converter's own scaling and colours (picture.cpp). The browser
  // decodes at the size that WebDecodeSize gives: a big JPEG at a fraction
  // of its size, which its decoder scales as it decodes (that is where a
  // photo's time and memory go); every other picture at its own size. The
  // pixels go to the converter in strips, so that its memory follows the
  // screen, not the picture; the status line says how far it is.
  function isPcx(bytes) {
    return bytes.length >= 128 && bytes[0] === 0x0A && bytes[2] === 1;
  }

  function decodeSize(head, width, height) {
    const at = Module._malloc(head.length);
    HEAPU8.set(head, at);
    const size = Module._WebDecodeSize(at, head.length, width, height);
    Module._free(at);
    const words = new Int32Array(HEAPU8.buffer, size, 2);
    return { width: words[0], height: words[1] };
  }

  // The picture on a canvas at the size to convert it from.
  async function decode(file, head, name) {
    const url = URL.createObjectURL(file);
    try {
      // Loading reads the size (upright, as it is drawn), not yet the pixels.
      const image = new Image();
      await new Promise(function (resolve, reject) {
        image.onload = resolve;
        image.onerror = reject;
        image.src = url;
      });
      const width = image.naturalWidth;
      const height = image.naturalHeight;
      if (!width || !height) {
        throw new Error('the picture has no size');
      }
      const size = decodeSize(head, width, height);
      say('decoding ' + name + '...');
      await afterPaint();
      const work = document.createElement('canvas');
      work.width = size.width;
      work.height = size.height;
      const workContext = work.getContext('2d', { willReadFrequently: true });
      if (size.width === width && size.height === height) {
        // At its own size: the file's own colours, as the converter reads
        // them (SVG and the like through the image element).
        let source = image;
        try {
          source = await createImageBitmap(file, { colorSpaceConversion: 'none',
                                                   premultiplyAlpha: 'none' });
        } catch (e) {
          source = image;
        }
        workContext.drawImage(source, 0, 0);
        if (source.close) {
          source.close();
        }
      } else {
        workContext.imageSmoothingQuality = 'high';
        workContext.drawImage(image, 0, 0, size.width, size.height);
      }
      return work;
    } finally {
      URL.revokeObjectURL(url);
    }
  }

  // Strips of about a MiB to the converter; false when a newer picture
  // took over meanwhile.
  async function convert(work, name, current) {
    const width = work.width;
    const height = work.height;
    const workContext = work.getContext('2d', { willReadFrequently: true });
    const begun = UTF8ToString(Module._WebPictureBegin(width, height));
    if (begun) {
      throw new Error(begun);
    }
    const strip = Math.max(1, Math.min(height, Math.floor((1 << 20) / (width * 4))));
    const at = Module._malloc(width * strip * 4);
    if (at === 0) {
      throw new Error('not enough memory for the picture');
    }
    try {
      let shown = performance.now();
      for (let y = 0; y < height; y += strip) {
        const rows = Math.min(strip, height - y);
        HEAPU8.set(workContext.getImageData(0, y, width, rows).data, at);
        Module._WebPictureRows(at, y, rows);
        if (performance.now() - shown > 100 && y + rows < height) {
          say('converting ' + name + '... ' + Math.floor(100 * (y + rows) / height) + '%');
          await afterPaint();
          if (!current()) {
            return false;
          }
          shown = performance.now();
        }
      }
    } finally {
      Module._free(at);
    }
    const error = UTF8ToString(Module._WebPictureEnd());
    if (error) {
      throw new Error(error);
    }
    return true;
  }

  let opening = 0;  // the picture being opened; a newer one takes over
  async function openPicture(file) {
    if (!ready || !file) {
      return;
    }
    const mine = ++opening;
    const current = function () { return opening === mine; };
    say('opening ' + file.name + '...');
    try {
      const head = new Uint8Array(await file.slice(0, 128).arrayBuffer());
      if (!current()) {
        return;
      }
      if (isPcx(head)) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (!current()) {
          return;
        }
        const at = Module._malloc(bytes.length);
        HEAPU8.set(bytes, at);
        const served = Module._WebOpenPcx(at, bytes.length);
        Module._free(at);
        if (!served) {
          throw new Error('the picture could not be stored');
        }
      } else {
        let work;
        try {
          work = await decode(file, head, file.name);
        } catch (e) {
          throw new Error(e.message === 'the picture has no size' ? e.message
                                                                  : 'the browser cannot read it as a picture');
        }
        if (!current()) {
          return;
        }
        say('converting ' + file.name + '...');
        if (!(await convert(work, file.name, current))) {
          return;
        }
        work.width = 0;  // its pixels go now, not when collected
      }
      say('showing ' + file.name + ' as my.pcx');
      wake();
    } catch (e) {
      if (current()) {
        say(file.name + ': ' + e.message, true);
      }
    }
  }

  const chooser = document.getElementById('open-picture');
  chooser.addEventListener('change', function () {
    const file = chooser.files[0];
    chooser.value = '';
    chooser.blur();
    openPicture(file);
  });
  window.addEventListener('dragover', function (event) {
    event.preventDefault();
    body.classList.add('dragging');
  });
  window.addEventListener('dragleave', function () { body.classList.remove('dragging'); });
  window.addEventListener('drop', function (event) {
    event.preventDefault();
    body.classList.remove('dragging');
    openPicture(event.dataTransfer.files[0]);
  });

  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };
  Module.onRuntimeInitialized = function () { ready = true; };
  layout();

  return {
    present: present,
    sleepUntilKey: sleepUntilKey,
    sleepUntilRestart: sleepUntilRestart,
    sleepUntilFrame: sleepUntilFrame,
    shiftFlags: shiftFlags,
    toneStart: toneStart,
    toneLength: toneLength,
    toneEnd: toneEnd,
    console: function (text) { console.log(text); say(text.trim(), true); },
    ended: ended,
  };
})();

// The panel: what the program is doing, in the terms of its own maths,
// beside the screen (below it on a narrow page). The program hands it its
// explained state at every key wait (web_explained: the headless runner's
// --explain JSON line and the panel's lines of explained_text), so that the
// page shows the numbers the runner writes. Over the shown screen (#view,
// never #screen) an overlay canvas draws the ghost, the fixed source's
// outline and after a transfer its two frames with arrows, and slow motion,
// the last transfer replayed sample by sample on a copy of the screen from
// before it: both from explained_draw, as the window draws them.
//
// Host keys, taken here and never given to the program: Ctrl+F7 the panel
// on and off, Ctrl+F8 slow motion, Ctrl+F9 and Ctrl+F10 slower and faster.
// Any other key ends slow motion and goes on to the program.
//
// For tests: the panel's data-explained holds the JSON line it shows, and
// window.affineDemo.explained every line shown since the page loaded.
//
//   AffinePanel.update(jsonBytes, linesBytes)
var AffinePanel = (function () {
  'use strict';

  const P = AffineProtocol;
  const body = document.body;
  const panel = document.getElementById('panel');
  const sayBox = document.getElementById('panel-say');
  const content = document.getElementById('panel-content');
  const progressBox = document.getElementById('panel-replay');
  const toggle = document.getElementById('panel-toggle');
  const slowButton = document.getElementById('slow-motion');
  const view = document.getElementById('view');
  const overlay = document.getElementById('overlay');
  const overlayContext = overlay.getContext('2d');
  const replayCanvas = document.createElement('canvas');
  const replayContext = replayCanvas.getContext('2d', { alpha: false });
  const cp866 = new TextDecoder('ibm866');
  const kStored = 'affine-demo.panel-hidden';
  const kScreenWidth = 640;  // the graphics mode, where transfers and ghosts are
  const kScreenHeight = 480;
  // PanelInk's values, in its order.
  const kInks = ['text', 'dim', 'heading', 'say', 'frame', 'source', 'target'];
  // The PC's arrow glyphs, which are control characters in the code page.
  const kGlyphs = { 0x18: '\u2191', 0x19: '\u2193', 0x1a: '\u2192', 0x1b: '\u2190' };
  const MATHML = 'http://www.w3.org/1998/Math/MathML';

  const log = [];
  window.affineDemo.explained = log;
  let state = null;  // the parsed JSON line
  let lines = [];    // { ink, text }
  let shown = true;
  let replaying = false;
  let replayFrame = 0;

  try {
    shown = localStorage.getItem(kStored) !== '1';
  } catch (e) {
    shown = true;  // no storage (a file page in some browsers): shown
  }

  function text(bytes) {
    let out = '';
    let from = 0;
    for (let i = 0; i <= bytes.length; ++i) {
      if (i === bytes.length || kGlyphs[bytes[i]] !== undefined) {
        out += cp866.decode(bytes.subarray(from, i));
        if (i < bytes.length) {
          out += kGlyphs[bytes[i]];
        }
        from = i + 1;
      }
    }
    return out;
  }

  // ---- the panel's content

  function element(tag, className, content) {
    const e = document.createElement(tag);
    if (className) {
      e.className = className;
    }
    if (content !== undefined) {
      e.textContent = content;
    }
    return e;
  }

  function math(tag, children) {
    const e = document.createElementNS(MATHML, tag);
    for (const child of children || []) {
      e.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
    }
    return e;
  }

  // Six significant digits, as the window's panel shows them; the exact
  // value (the JSON's) in data-value.
  function short(value) {
    if (value === 0) {
      return '0';
    }
    const digits = Number(value.toPrecision(6));
    return String(Math.abs(digits) < 1e-4 || Math.abs(digits) >= 1e6 ? digits.toExponential()
                                                                       : digits);
  }

  function number(value, tag) {
    const e = tag === 'mn' ? math('mn', [short(value)]) : element('span', 'num', short(value));
    e.setAttribute('data-value', JSON.stringify(value));
    if (tag === 'mn' && value < 0) {
      // A minus as MathML writes one, before the digits.
      e.textContent = short(-value);
      const row = math('mrow', [math('mo', ['\u2212']), e]);
      row.setAttribute('data-value', JSON.stringify(value));
      e.removeAttribute('data-value');
      return row;
    }
    return e;
  }

  function matrix(rows) {
    return math('mrow', [math('mo', ['(']), math('mtable', rows.map(function (row) {
      return math('mtr', row.map(function (v) { return math('mtd', [number(v, 'mn')]); }));
    })), math('mo', [')'])]);
  }

  // lhs = (M) rhs + (b), in MathML.
  function mapEquation(lhs, m, rhs, b, name) {
    const equation = math('math', [math('mrow', [
      math('mi', [lhs]), math('mo', ['=']), matrix(m),
      math('mi', [rhs]), math('mo', ['+']), matrix(b.map(function (v) { return [v]; })),
    ])]);
    equation.setAttribute('display', 'block');
    equation.setAttribute('data-map', name);
    return equation;
  }

  function frameBlock(title, frame, ink) {
    const block = element('section', 'frame ' + ink);
    block.appendChild(element('h3', '', title));
    const summary = element('p');
    summary.append('at (', number(frame.x), ', ', number(frame.y), '), ',
                   number(frame.width), ' \u00d7 ', number(frame.height), ', angle ',
                   number(frame.angle), ' rad (sine ', number(frame.sine), ', cosine ',
                   number(frame.cosine), ')');
    block.appendChild(summary);
    const table = element('table', 'corners');
    const head = element('tr');
    head.append(element('th', '', ''), element('th', '', 'corner (exact)'),
                element('th', '', 'drawn at'));
    table.appendChild(head);
    frame.corners.forEach(function (corner, k) {
      const row = element('tr');
      const exact = element('td');
      exact.append('(', number(corner[0]), ', ', number(corner[1]), ')');
      const drawn = element('td');
      const point = frame.corner_points[k];
      drawn.append('(', number(point[0]), ', ', number(point[1]), ')');
      row.append(element('td', '', 'P' + k), exact, drawn);
      table.appendChild(row);
    });
    block.appendChild(table);
    return block;
  }

  function mapBlock(map) {
    const block = element('section', 'map');
    block.appendChild(element('h3', '', 'The map: target = M \u00b7 source + b'));
    block.appendChild(mapEquation('target', map.matrix, 'source', map.offset, 'forward'));
    const facts = element('p');
    facts.append('stretch ', number(map.stretch[0]), ' (Width) \u00d7 ', number(map.stretch[1]),
                 ' (Height), turn ', number(map.turn_degrees), '\u00b0, area ratio ',
                 number(map.area_ratio), ' (det M)');
    block.appendChild(facts);
    const samples = element('p');
    samples.append(number(map.samples), ' sample points: each reads its source pixel and ' +
                   'writes its target pixel');
    block.appendChild(samples);
    return block;
  }

  function transferBlock(transfer, just) {
    const block = element('section', 'transfer');
    block.appendChild(element('h3', '', just ? 'The transfer just done' : 'The last transfer'));
    const line = function (label, frame, ink) {
      const p = element('p', ink);
      p.append(label, '(', number(frame.x), ', ', number(frame.y), '), ', number(frame.width),
               ' \u00d7 ', number(frame.height), ', angle ', number(frame.angle), ' rad');
      return p;
    };
    block.append(line('from ', transfer.source, 'source'), line('to ', transfer.target, 'target'));
    const counts = element('p');
    counts.append(number(transfer.samples), ' samples, ');
    if (transfer.pixels_written === null) {
      counts.append('pixels not counted (the panel was hidden)');
    } else {
      counts.append(number(transfer.pixels_written), ' pixels written');
    }
    block.appendChild(counts);
    return block;
  }

  function render() {
    content.replaceChildren();
    sayBox.replaceChildren();
    if (state === null) {
      return;
    }
    // What the program waits for, in the words of the window's panel.
    const say = lines.filter(function (l) { return l.ink === 'say'; })
      .map(function (l) { return l.text.trim(); }).join(' ');
    if (state.mode !== 'graphics' || state.frame === null) {
      // The title screen: its lines in English, each with its row.
      sayBox.textContent = 'any key leaves the title screen';
      const list = element('div', 'title-lines');
      for (const l of lines) {
        list.appendChild(element('div', 'line ' + l.ink, l.text === '' ? '\u00a0' : l.text));
      }
      content.appendChild(list);
      return;
    }
    sayBox.textContent = say;
    content.appendChild(element('p', 'dim',
      'arrows move the frame, Shift+arrows resize it, PgUp and PgDn turn it'));
    if (state.source !== null) {
      content.appendChild(frameBlock('The source (fixed)', state.source, 'source'));
      content.appendChild(frameBlock('The frame: the target', state.frame, 'frame'));
      content.appendChild(mapBlock(state.map));
    } else {
      content.appendChild(frameBlock('The frame', state.frame, 'frame'));
    }
    if (state.last_transfer !== null) {
      content.appendChild(transferBlock(state.last_transfer, justTransferred()));
    }
  }

  function justTransferred() {
    return lines.some(function (l) { return l.text.indexOf('JUST DONE') >= 0; });
  }

  // ---- the overlay over #view

  function colour(argb, faintBy) {
    const a = ((argb >>> 24) & 255) / 255 * (faintBy || 1);
    return `rgba(${(argb >>> 16) & 255}, ${(argb >>> 8) & 255}, ${argb & 255}, ${a})`;
  }

  function placeOverlay() {
    if (overlay.width !== view.width || overlay.height !== view.height) {
      overlay.width = view.width;
      overlay.height = view.height;
    }
    overlay.style.width = view.style.width;
    overlay.style.height = view.style.height;
    overlay.style.left = view.offsetLeft + 'px';
    overlay.style.top = view.offsetTop + 'px';
  }

  // Shapes as main.cpp lays them out, at address at, in screen pixels.
  function drawShapes(at) {
    const words = HEAPF64.subarray(at >> 3);
    const lineCount = words[0];
    const markCount = words[1];
    const sx = overlay.width / kScreenWidth;
    const sy = overlay.height / kScreenHeight;
    const c = overlayContext;
    let i = 2;
    for (let k = 0; k < lineCount; ++k, i += 7) {
      const [fx, fy, tx, ty, argb, width, arrow] = words.subarray(i, i + 7);
      const x0 = fx * sx;
      const y0 = fy * sy;
      const x1 = tx * sx;
      const y1 = ty * sy;
      c.strokeStyle = colour(argb);
      c.fillStyle = colour(argb);
      c.lineWidth = Math.max(1, width * sx);
      c.beginPath();
      c.moveTo(x0, y0);
      c.lineTo(x1, y1);
      c.stroke();
      if (arrow && (x1 !== x0 || y1 !== y0)) {
        const angle = Math.atan2(y1 - y0, x1 - x0);
        const size = Math.max(6, 5 * sx);
        c.beginPath();
        c.moveTo(x1, y1);
        c.lineTo(x1 - size * Math.cos(angle - 0.45), y1 - size * Math.sin(angle - 0.45));
        c.lineTo(x1 - size * Math.cos(angle + 0.45), y1 - size * Math.sin(angle + 0.45));
        c.closePath();
        c.fill();
      }
    }
    for (let k = 0; k < markCount; ++k, i += 5) {
      const [x, y, size, argb, filled] = words.subarray(i, i + 5);
      const w = Math.max(3, size * sx);
      const h = Math.max(3, size * sy);
      if (filled) {
        c.fillStyle = colour(argb);
        c.fillRect(x * sx - w / 2, y * sy - h / 2, w, h);
      } else {
        c.strokeStyle = colour(argb);
        c.lineWidth = Math.max(1, sx);
        c.strokeRect(x * sx - w / 2, y * sy - h / 2, w, h);
      }
    }
    return lineCount + markCount;
  }

  function drawGhost() {
    if (replaying) {
      return;
    }
    placeOverlay();
    overlayContext.clearRect(0, 0, overlay.width, overlay.height);
    let shapes = 0;
    if (shown && state !== null && state.mode === 'graphics' && AffineProgram.ready()) {
      shapes = drawShapes(Module._WebGhost());
    }
    overlay.dataset.shapes = String(shapes);
  }
  new ResizeObserver(drawGhost).observe(view);

  // ---- slow motion

  function progressText() {
    const at = Module._WebSlowMotionProgress() >> 3;
    const [done, count, step, rate] = HEAPF64.subarray(at, at + 4);
    const speed = step >= 0 ? (1 << step) + '\u00d7' : '1/' + (1 << -step);
    return `slow motion: sample ${done.toLocaleString('en')} of ` +
           `${count.toLocaleString('en')}, ${speed} speed, ` +
           `${Math.round(rate).toLocaleString('en')} samples a second`;
  }

  function startSlowMotion() {
    if (!AffineProgram.ready()) {
      return;
    }
    if (!shown) {
      AffineState.say('slow motion replays transfers made with the panel on (Ctrl+F7)');
      return;
    }
    if (Module._WebSlowMotionStart(performance.now()) === 0) {
      AffineState.say('no transfer to replay yet');
      return;
    }
    replaying = true;
    body.classList.add('replaying');
    overlay.dataset.replay = 'on';
    progressBox.hidden = false;
    AffineState.say('slow motion: Ctrl+F9 slower, Ctrl+F10 faster, any other key ends it');
    replayFrame = requestAnimationFrame(replayStep);
  }

  function replayStep() {
    replayFrame = 0;
    if (!replaying) {
      return;
    }
    const going = Module._WebSlowMotionAdvance(performance.now()) !== 0;
    placeOverlay();
    if (replayCanvas.width !== kScreenWidth || replayCanvas.height !== kScreenHeight) {
      replayCanvas.width = kScreenWidth;
      replayCanvas.height = kScreenHeight;
    }
    const at = Module._WebSlowMotionPicture();
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, at,
                                         kScreenWidth * kScreenHeight * P.kRgbaBytes);
    replayContext.putImageData(new ImageData(new Uint8ClampedArray(pixels), kScreenWidth,
                                             kScreenHeight), 0, 0);
    overlayContext.imageSmoothingEnabled = false;
    overlayContext.drawImage(replayCanvas, 0, 0, overlay.width, overlay.height);
    drawShapes(Module._WebSlowMotionMarks());
    progressBox.textContent = progressText();
    if (going) {
      replayFrame = requestAnimationFrame(replayStep);
    } else {
      endSlowMotion();
    }
  }

  function endSlowMotion() {
    if (!replaying) {
      return;
    }
    replaying = false;
    cancelAnimationFrame(replayFrame);
    replayFrame = 0;
    Module._WebSlowMotionStop();
    body.classList.remove('replaying');
    delete overlay.dataset.replay;
    progressBox.hidden = true;
    drawGhost();
  }

  function changeSpeed(by) {
    const step = Module._WebSlowMotionSpeed(by);
    const speed = step >= 0 ? (1 << step) + '\u00d7' : '1/' + (1 << -step);
    AffineState.say('slow motion at ' + speed + ' speed');
  }

  // ---- shown or hidden

  function show(on) {
    shown = on;
    endSlowMotion();
    body.classList.toggle('panel-hidden', !on);
    toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    slowButton.disabled = !on;
    try {
      localStorage.setItem(kStored, on ? '0' : '1');
    } catch (e) {
      // Not remembered, then.
    }
    if (AffineProgram.ready()) {
      Module._WebShowPanel(on ? 1 : 0);
    }
    AffineScreen.layout();
    drawGhost();
  }

  toggle.addEventListener('click', function (event) {
    event.currentTarget.blur();
    show(!shown);
  });
  slowButton.addEventListener('click', function (event) {
    event.currentTarget.blur();
    startSlowMotion();
  });
  document.getElementById('slower').addEventListener('click', function (event) {
    event.currentTarget.blur();
    changeSpeed(-1);
  });
  document.getElementById('faster').addEventListener('click', function (event) {
    event.currentTarget.blur();
    changeSpeed(1);
  });

  // Before keys.js's listener: host keys stop here.
  const kModifiers = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight',
                              'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight']);
  window.addEventListener('keydown', function (event) {
    const hostKey = event.ctrlKey && !event.altKey && !event.metaKey &&
                    ['F7', 'F8', 'F9', 'F10'].includes(event.code);
    if (hostKey) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.code === 'F7' && !event.repeat) {
        show(!shown);
      } else if (event.code === 'F8' && !event.repeat) {
        startSlowMotion();
      } else if (event.code === 'F9' && replaying) {
        changeSpeed(-1);
      } else if (event.code === 'F10' && replaying) {
        changeSpeed(1);
      }
      return;
    }
    if (!kModifiers.has(event.code)) {
      endSlowMotion();
    }
  }, true);
  document.getElementById('touch-keys').addEventListener('click', function (event) {
    const button = event.target.closest('button[data-key]');
    if (button && button.dataset.key !== 'Shift') {
      endSlowMotion();
    }
  }, true);

  // ---- the program's calls

  // At every key wait: the JSON line and the panel's lines (code page 866).
  function update(jsonBytes, lineBytes) {
    const json = text(jsonBytes);
    log.push(json);
    state = JSON.parse(json);
    lines = [];
    const all = text(lineBytes).split('\n');
    all.pop();  // after the last line break
    for (const line of all) {
      lines.push({ ink: kInks[Number(line[0])] || 'text', text: line.slice(1) });
    }
    panel.dataset.explained = json;
    panel.dataset.wait = String(state.wait);
    render();
    drawGhost();
  }

  Module.onRuntimeInitialized = (function (before) {
    return function () {
      if (before) {
        before();
      }
      Module._WebShowPanel(shown ? 1 : 0);
    };
  })(Module.onRuntimeInitialized);

  show(shown);

  return { update: update, replaying: function () { return replaying; } };
})();

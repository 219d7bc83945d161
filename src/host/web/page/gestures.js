// Mouse, pen and touch on the screen, through Pointer Events. The program's
// gesture module (host/gestures.cpp, compiled into the page) turns them
// into the program's own keys, as the window's mouse does: a drag inside
// the frame moves it, a corner or an edge resizes it, the turn handle
// turns it, two fingers pinch (turn, resize and move it together), and a
// tap on the frame is Enter (on the title screen, any key). This part
// hands the pointers over in the screen's pixels, sets the pointer's
// shape, and draws the frame's handles on #handles, a canvas over the
// screen that is never the screen itself, while a gesture is under way or
// the mouse is at the frame, and for a few seconds after a touch.
var AffineGestures = (function () {
  'use strict';

  const P = AffineProtocol;
  const view = document.getElementById('view');
  const handles = document.getElementById('handles');
  const context = handles.getContext('2d');
  // How near a handle or an edge a pointer takes it, in CSS pixels: a
  // finger is broad.
  const grabCss = { mouse: 8, pen: 10, touch: 22 };
  const cursors = [];
  cursors[P.kCursorDefault] = '';
  cursors[P.kCursorMove] = 'move';
  cursors[P.kCursorResizeWE] = 'ew-resize';
  cursors[P.kCursorResizeNS] = 'ns-resize';
  cursors[P.kCursorResizeNWSE] = 'nwse-resize';
  cursors[P.kCursorResizeNESW] = 'nesw-resize';
  cursors[P.kCursorTurn] = 'grab';
  // A finger has no hover: after a touch the handles stay a while, so
  // that the turn handle can be found.
  const kLingerMs = 3000;
  let lingerUntil = 0;
  let drawing = 0;
  let drawn = '';

  // Where event is on the screen, in its pixels, and the grab radius there.
  function spot(event) {
    const r = view.getBoundingClientRect();
    const perCss = P.kGestureScreenWidth / Math.max(1, r.width);
    return {
      x: (event.clientX - r.left) * perCss,
      y: (event.clientY - r.top) * P.kGestureScreenHeight / Math.max(1, r.height),
      grab: (grabCss[event.pointerType] || grabCss.mouse) * perCss,
    };
  }

  function send(kind, event) {
    if (!AffineProgram.ready()) {
      return;
    }
    const s = spot(event);
    Module._WebPointer(kind, event.pointerId, s.x, s.y, s.grab);
    AffineProgram.wake();
    drawSoon();
  }

  view.addEventListener('pointerdown', function (event) {
    if (event.button !== 0) {
      return;
    }
    AffineAudio.start();
    // No text selection or dragged image from a drag; the keys go to the
    // screen, as a click there gives them.
    event.preventDefault();
    document.getElementById('stage').focus({ preventScroll: true });
    view.setPointerCapture(event.pointerId);
    send(P.kPointerDown, event);
  });
  view.addEventListener('pointermove', function (event) {
    if (view.hasPointerCapture(event.pointerId)) {
      send(P.kPointerMove, event);
    } else if (event.pointerType === 'mouse' && AffineProgram.ready()) {
      const s = spot(event);
      view.style.cursor = cursors[Module._WebHover(s.x, s.y, s.grab)] || '';
      drawSoon();
    }
  });
  function lingerAfter(event) {
    if (event.pointerType !== 'mouse') {
      lingerUntil = performance.now() + kLingerMs;
    }
  }
  view.addEventListener('pointerup', function (event) {
    if (view.hasPointerCapture(event.pointerId)) {
      lingerAfter(event);
      send(P.kPointerUp, event);
    }
  });
  view.addEventListener('pointercancel', function (event) {
    lingerAfter(event);
    send(P.kPointerCancel, event);
  });
  view.addEventListener('pointerleave', function (event) {
    if (event.pointerType === 'mouse' && AffineProgram.ready() &&
        !view.hasPointerCapture(event.pointerId)) {
      Module._WebHover(-1e6, -1e6, 0);
      drawSoon();
    }
  });
  // No scrolling, zooming or context menu from the screen: it is for gestures.
  view.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // Draws at the next frame, and at every frame after while handles show:
  // they follow the frame as the program moves it.
  function drawSoon() {
    if (drawing === 0) {
      drawing = requestAnimationFrame(draw);
    }
  }

  function draw() {
    drawing = 0;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(view.clientWidth * ratio);
    const height = Math.round(view.clientHeight * ratio);
    const at = AffineProgram.ready() ? Module._WebHandles() / 8 : 0;
    const all = at !== 0 ? Array.from(HEAPF64.subarray(at, at + P.kHandlesLength)) : [];
    // Out of the key loop the points are all zero: no frame to show.
    const lingering = performance.now() < lingerUntil &&
                      all.slice(P.kHandlesPoints).some(function (v) { return v !== 0; });
    const shown = all.length > 0 && (all[P.kHandlesShown] !== 0 || lingering);
    const values = shown ? all : [];
    const key = [width, height, view.offsetLeft, view.offsetTop, values.join(',')].join(';');
    if (key !== drawn) {
      drawn = key;
      if (handles.width !== width || handles.height !== height) {
        handles.width = width;
        handles.height = height;
      }
      handles.style.width = view.style.width;
      handles.style.height = view.style.height;
      handles.style.left = view.offsetLeft + 'px';
      handles.style.top = view.offsetTop + 'px';
      context.clearRect(0, 0, width, height);
      if (shown) {
        paint(values, width / P.kGestureScreenWidth, height / P.kGestureScreenHeight, ratio);
      }
    }
    if (shown || performance.now() < lingerUntil) {
      drawing = requestAnimationFrame(draw);
    }
  }

  // values: as protocol.hpp's kHandles say.
  function paint(values, sx, sy, ratio) {
    const held = values[P.kHandlesHeld];
    const point = function (k) {
      const i = P.kHandlesPoints + 2 * k;
      return [(values[i] + 0.5) * sx, (values[i + 1] + 0.5) * sy];
    };
    const half = 4 * ratio;
    context.lineWidth = Math.max(1, ratio);
    function square(k, isHeld) {
      const [x, y] = point(k);
      context.fillStyle = '#000';
      context.fillRect(x - half - ratio, y - half - ratio, 2 * (half + ratio), 2 * (half + ratio));
      context.fillStyle = isHeld ? '#ffdc00' : '#fff';
      context.fillRect(x - half, y - half, 2 * half, 2 * half);
    }
    const [stemX, stemY] = point(P.kHandlesStem);
    const [turnX, turnY] = point(P.kHandlesTurn);
    context.strokeStyle = '#fff';
    context.beginPath();
    context.moveTo(stemX, stemY);
    context.lineTo(turnX, turnY);
    context.stroke();
    context.beginPath();
    context.arc(turnX, turnY, 7 * ratio, 0, 2 * Math.PI);
    context.fillStyle = '#000';
    context.fill();
    context.beginPath();
    context.arc(turnX, turnY, 6 * ratio, 0, 2 * Math.PI);
    context.fillStyle = held === P.kPartTurn ? '#ffdc00' : '#fff';
    context.fill();
    for (let k = 0; k < 4; ++k) {
      square(P.kHandlesEdgeMiddles + k, held === P.kPartEdge01 + k);
      square(P.kHandlesCorners + k, held === P.kPartCorner0 + k);
    }
  }

  window.addEventListener('resize', drawSoon);

  return {
    drawSoon: drawSoon,
    // For tests: the keys the gestures gave so far, as a key script.
    keys: function () { return AffineProgram.ready() ? UTF8ToString(Module._WebGestureKeys()) : ''; },
  };
})();

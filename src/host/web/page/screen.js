// The screen: #screen holds it pixel for pixel (what screenshots and tests
// read); #view shows it, scaled to fit the stage; fullscreen on and off.
//
//   AffineScreen.present(rgba, width, height, firstRow, rowCount)
//   AffineScreen.layout(), AffineScreen.toggleFullscreen()
var AffineScreen = (function () {
  'use strict';

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const view = document.getElementById('view');
  const viewContext = view.getContext('2d', { alpha: false });
  const prescaled = document.createElement('canvas');
  const prescaledContext = prescaled.getContext('2d', { alpha: false });
  let showing = 0;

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
  // The stage's own size, not rounded to whole CSS pixels: a view rounded
  // up would stick out of it.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const unit = Math.max(1, Math.floor(Math.min(box.width * ratio / 4, box.height * ratio / 3)));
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

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  layout();

  return { present: present, layout: layout, toggleFullscreen: toggleFullscreen };
})();

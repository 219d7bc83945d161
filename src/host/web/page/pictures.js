// Pictures opened through the chooser or dropped on the page, under the
// picture library's rules as the program holds them (picture.cpp): a PCX
// file is shown as it is; a picture of a kind the library reads is decoded
// by the browser and its pixels converted by the library, in strips, so
// that the program's memory follows the screen, not the picture; anything
// else, and whatever the window would refuse, is refused with the window's
// words. Shown at once, as if Space were pressed; the status line says how
// far it is. The picture opened last wins: an earlier one still being
// read, decoded or converted is dropped, unshown and unnamed.
var AffinePictures = (function () {
  'use strict';

  const body = document.body;
  const say = AffineState.say;

  // The browser decodes at the size the program asks (decodeSize): a big
  // JPEG at a fraction of its size, which its decoder scales as it decodes
  // (that is where a photo's time and memory go); any other picture at its
  // own size, or brought down to the most pixels the program takes whole.
  // The picture comes back on a canvas of that size.
  async function decode(file, maxPixels, current) {
    const url = URL.createObjectURL(file);
    try {
      // Loading reads the size (upright, as it is drawn), not the pixels.
      const image = new Image();
      try {
        await new Promise(function (resolve, reject) {
          image.onload = resolve;
          image.onerror = reject;
          image.src = url;
        });
      } catch (e) {
        throw new Error('the browser cannot read it as a picture');
      }
      if (!current()) {
        return null;
      }
      const width = image.naturalWidth;
      const height = image.naturalHeight;
      const refused = AffineProgram.checkSize(width, height, maxPixels);
      if (refused) {
        throw new Error(refused);
      }
      const size = AffineProgram.decodeSize(width, height);
      say('decoding ' + file.name + '...');
      await AffineProgram.afterFrame();
      if (!current()) {
        return null;
      }
      const work = document.createElement('canvas');
      work.width = size.width;
      work.height = size.height;
      const workContext = work.getContext('2d', { willReadFrequently: true });
      workContext.imageSmoothingQuality = 'high';
      if (size.width === width && size.height === height) {
        // At its own size: the file's own colours, as the library reads them.
        let bitmap;
        try {
          bitmap = await createImageBitmap(file, { colorSpaceConversion: 'none',
                                                   premultiplyAlpha: 'none' });
        } catch (e) {
          throw new Error('the browser cannot read it as a picture');
        }
        if (!current()) {
          bitmap.close();
          return null;
        }
        workContext.drawImage(bitmap, 0, 0, size.width, size.height);
        bitmap.close();
      } else {
        workContext.drawImage(image, 0, 0, size.width, size.height);
      }
      return work;
    } finally {
      URL.revokeObjectURL(url);
    }
  }

  // The canvas to the program in strips of about a MiB, the status line
  // saying how far it is; false when a newer picture took over meanwhile.
  async function convert(work, name, current) {
    const width = work.width;
    const height = work.height;
    const workContext = work.getContext('2d', { willReadFrequently: true });
    const begun = AffineProgram.pictureBegin(width, height);
    if (begun) {
      throw new Error(begun);
    }
    const strip = Math.max(1, Math.min(height, Math.floor((1 << 20) / (width * 4))));
    let shown = performance.now();
    for (let y = 0; y < height; y += strip) {
      const rows = Math.min(strip, height - y);
      AffineProgram.pictureRows(y, rows, workContext.getImageData(0, y, width, rows).data);
      if (performance.now() - shown > 100 && y + rows < height) {
        say('converting ' + name + '... ' + Math.floor(100 * (y + rows) / height) + '%');
        await AffineProgram.afterFrame();
        if (!current()) {
          return false;
        }
        shown = performance.now();
      }
    }
    AffineSession.pictureName(name);
    const error = AffineProgram.pictureEnd();
    if (error) {
      throw new Error(error);
    }
    return true;
  }

  let opened = 0;  // how many opens have begun: the last one's number
  let busy = 0;    // how many have not yet ended, shown, refused or dropped
  async function open(file) {
    if (!AffineProgram.ready() || !file) {
      return;
    }
    if (AffineSession.isSessionFile(file)) {
      return AffineSession.open(file);
    }
    const mine = ++opened;
    const latest = function () { return mine === opened; };
    busy += 1;
    say('opening ' + file.name + '...');
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!latest()) {
        return;
      }
      AffineSession.pictureName(file.name);
      const judged = AffineProgram.openFile(bytes);
      if (judged.refused !== undefined) {
        throw new Error(judged.refused);
      }
      if (!judged.served) {
        const work = await decode(file, judged.maxPixels, latest);
        if (work === null) {
          return;
        }
        say('converting ' + file.name + '...');
        const converted = await convert(work, file.name, latest);
        work.width = 0;  // its pixels go now, not when collected
        if (!converted) {
          return;
        }
      }
      if (AffineSession.tookPicture()) {
        return;
      }
      say('showing ' + file.name + ' as my.pcx');
      AffineProgram.wake();
    } catch (e) {
      if (latest()) {
        say(file.name + ': ' + e.message, true);
      }
    } finally {
      busy -= 1;
    }
  }

  const chooser = document.getElementById('open-picture');
  chooser.addEventListener('change', function () {
    const file = chooser.files[0];
    chooser.value = '';
    chooser.blur();
    open(file);
  });
  window.addEventListener('dragover', function (event) {
    event.preventDefault();
    body.classList.add('dragging');
  });
  window.addEventListener('dragleave', function () { body.classList.remove('dragging'); });
  window.addEventListener('drop', function (event) {
    event.preventDefault();
    body.classList.remove('dragging');
    open(event.dataTransfer.files[0]);
  });

  return { open: open, opening: function () { return busy; } };
})();

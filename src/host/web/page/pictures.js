// Pictures opened through the chooser or dropped on the page, under the
// picture library's rules as the program holds them (picture.cpp): a PCX
// file is shown as it is; a picture of a kind the library reads is decoded
// by the browser and its pixels converted by the library; anything else,
// and whatever the window would refuse, is refused with the window's
// words. Shown at once, as if Space were pressed. The picture opened last
// wins: an earlier one still being read or decoded is dropped when it is
// done, unshown and unnamed.
var AffinePictures = (function () {
  'use strict';

  const body = document.body;
  const say = AffineState.say;
  let opened = 0;  // how many opens have begun: the last one's number

  async function decode(file) {
    try {
      return await createImageBitmap(file, { colorSpaceConversion: 'none',
                                             premultiplyAlpha: 'none' });
    } catch (e) {
      throw new Error('the browser cannot read it as a picture');
    }
  }

  // The browser holds the decoded picture whole, and so does the program
  // until it is converted, as the window's readers that hold a whole
  // picture do: a picture larger than the library lets those hold
  // (AffineProgram.wholePixels()) the browser first brings down to that
  // many pixels, which keeps the page's memory as bounded as theirs.
  function pixelsOf(bitmap) {
    const whole = AffineProgram.wholePixels();
    let width = bitmap.width;
    let height = bitmap.height;
    if (width * height > whole) {
      const shrink = Math.sqrt(whole / (width * height));
      width = Math.max(1, Math.floor(width * shrink));
      height = Math.max(1, Math.floor(height * shrink));
    }
    const work = document.createElement('canvas');
    work.width = width;
    work.height = height;
    const workContext = work.getContext('2d', { willReadFrequently: true });
    workContext.imageSmoothingQuality = 'high';
    workContext.drawImage(bitmap, 0, 0, width, height);
    bitmap.close();
    return workContext.getImageData(0, 0, width, height);
  }

  async function open(file) {
    if (!AffineProgram.ready() || !file) {
      return;
    }
    if (AffineSession.isSessionFile(file)) {
      return AffineSession.open(file);
    }
    const mine = ++opened;
    const latest = function () { return mine === opened; };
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
        const bitmap = await decode(file);
        if (!latest()) {
          bitmap.close();
          return;
        }
        const refused = AffineProgram.checkSize(bitmap.width, bitmap.height, judged.maxPixels);
        if (refused) {
          bitmap.close();
          throw new Error(refused);
        }
        AffineSession.pictureName(file.name);
        const error = AffineProgram.openPicture(pixelsOf(bitmap));
        if (error) {
          throw new Error(error);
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

  return { open: open };
})();

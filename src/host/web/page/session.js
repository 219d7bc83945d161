// The session: the key log that the program's host keeps (the same code as
// the window's, compiled in), undone and redone, saved, shared and opened.
// - Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, as the Undo and Redo
//   buttons do; these keys never reach the program.
// - Save session downloads sessionNNNN.keys, or sessionNNNN.zip with the
//   script and its pictures when the user's own picture was shown.
// - A .keys file or such a zip, opened or dropped, is played at once and
//   the program goes on from its end.
// - Record movie downloads movieNNNN.gif: the session so far played again
//   on a machine of its own in virtual time, the runner's --movie of the
//   same script byte for byte; the status shows how far it has come, the
//   body's data-movie 'making', then 'saved' or 'refused'.
// - Share link: the script deflated, in base64url, as the address's
//   fragment (#session=...); opened, the page plays it. A link whose
//   session names the user's own picture needs that picture first.
//
// The body's data-session says how the last session opened went:
// 'playing', 'opened', 'refused', 'needs-picture' (a link's, for its
// picture).
//
//   AffineSession.note(text, isProblem)   the host's word on an undo, a
//                                         redo or an opened session
//   AffineSession.isSessionFile(file), AffineSession.open(file)
//   AffineSession.movieMade(frames)       the session played into a movie
//   AffineSession.tookPicture()           after a picture was opened: true
//                                         when a session waiting for it took it
var AffineSession = (function () {
  'use strict';

  const say = AffineState.say;
  const kFragment = '#session=';
  let saved = 0;
  let opening = '';  // the name of the session being opened, for messages
  let lastLink = '';

  // A call with strings: each given as UTF-8 with a 0 after it in the
  // program's memory (not through ccall, which while the program sleeps
  // takes any call for one that sleeps and answers with a promise).
  function call(name, texts, numbers, returnsText) {
    const copies = texts.map(function (text) {
      const bytes = new TextEncoder().encode(text);
      const at = Module._malloc(bytes.length + 1);
      if (at === 0) {
        throw new Error('not enough memory');
      }
      HEAPU8.set(bytes, at);
      HEAPU8[at + bytes.length] = 0;
      return at;
    });
    try {
      const answer = Module['_' + name].apply(null, copies.concat(numbers || []));
      return returnsText ? UTF8ToString(answer) : answer;
    } finally {
      copies.forEach(function (at) { Module._free(at); });
    }
  }

  function note(text, isProblem) {
    say((opening ? opening + ': ' : '') + text, isProblem);
    if (opening) {
      document.body.dataset.session = isProblem ? 'refused' : 'opened';
      opening = '';
    }
  }

  function undo(isUndo) {
    if (!AffineProgram.ready()) {
      return;
    }
    Module._WebUndo(isUndo ? 1 : 0);
    AffineProgram.wake();
  }

  // ---- saving
  function script(prefix) {
    return call('WebSessionScript', [prefix], [], true);
  }

  function pictures(prefix) {
    const out = [];
    const count = Module._WebSessionPictureCount();
    for (let i = 0; i < count; ++i) {
      const at = Module._WebSessionPictureBytes(i);
      out.push({ name: prefix + UTF8ToString(Module._WebSessionPictureName(i)),
                 bytes: HEAPU8.slice(at, at + Module._WebSessionPictureSize(i)) });
    }
    return out;
  }

  function download(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: type }));
    link.download = name;
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  async function save() {
    if (!AffineProgram.ready()) {
      return '';
    }
    saved += 1;
    const name = 'session' + String(saved).padStart(4, '0');
    const steps = Module._WebSessionSteps();
    if (Module._WebSessionPictureCount() === 0) {
      download(new TextEncoder().encode(script('')), name + '.keys', 'text/plain');
      say('session saved as ' + name + '.keys (' + steps + ' steps)');
      return name + '.keys';
    }
    const files = [{ name: name + '.keys', bytes: new TextEncoder().encode(script(name + '-')) }]
      .concat(pictures(name + '-'));
    download(await AffineZip.write(files), name + '.zip', 'application/zip');
    say('session saved as ' + name + '.zip (' + steps + ' steps, ' + (files.length - 1) +
        ' pictures)');
    return name + '.zip';
  }

  // ---- the movie: the session played again in virtual time, as the
  // runner's --movie plays a script, at the program's next wait
  let movies = 0;
  let makingMovie = false;

  function recordMovie() {
    if (!AffineProgram.ready() || makingMovie) {
      return;
    }
    makingMovie = true;
    document.body.dataset.movie = 'making';
    say('making the movie: playing the session again\u2026');
    // The note drawn first: the program plays the session in one go.
    setTimeout(function () {
      Module._WebSessionMovie();
      AffineProgram.wake();
    }, 50);
  }

  // The session played: its frames are encoded a few at a time, the
  // status saying how far it has come in between.
  function movieMade(frames) {
    if (frames < 0) {
      makingMovie = false;
      document.body.dataset.movie = 'refused';
      return;
    }
    setTimeout(function encode() {
      const started = performance.now();
      let left = frames;
      while (left > 0 && performance.now() - started < 50) {
        left = Module._WebMovieStep(1);
      }
      if (left < 0) {
        makingMovie = false;
        document.body.dataset.movie = 'refused';
        say('the movie cannot be made', true);
        return;
      }
      if (left > 0) {
        say('making the movie: ' + Math.floor((frames - left) * 100 / frames) + '% (' +
            (frames - left) + ' of ' + frames + ' frames)');
        setTimeout(encode, 0);
        return;
      }
      Module._WebMovieStep(1);  // the end of the file, once no frame waits
      const at = Module._WebMovieBytes();
      const bytes = HEAPU8.slice(at, at + Module._WebMovieSize());
      Module._WebMovieDrop();
      movieDone(bytes);
    }, 0);
  }

  function movieDone(bytes) {
    makingMovie = false;
    movies += 1;
    const name = 'movie' + String(movies).padStart(4, '0') + '.gif';
    download(bytes, name, 'image/gif');
    say('movie saved as ' + name + ' (' + Math.round(bytes.length / 1024) +
        ' KiB)');
    lastMovie = bytes;
    document.body.dataset.movie = 'saved';
  }
  let lastMovie = null;

  // ---- the link
  function base64url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function unbase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) {
      throw new Error('it holds characters that base64url does not use');
    }
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, function (c) { return c.charCodeAt(0); });
  }

  async function link() {
    if (!AffineProgram.ready()) {
      return '';
    }
    const packed = await AffineZip.deflate(new TextEncoder().encode(script('')));
    const address = location.href.split('#')[0] + kFragment + base64url(packed);
    lastLink = address;
    const needs = Module._WebSessionPictureCount() > 0
      ? ' (it needs the picture you opened: whoever opens it is asked for it)' : '';
    try {
      await navigator.clipboard.writeText(address);
      say('link copied: ' + address.length + ' characters' + needs);
    } catch (e) {
      window.prompt('The session\'s link' + needs + ':', address);
    }
    return address;
  }

  // ---- opening
  function refuse(name, why) {
    Module._WebSessionDrop();
    say(name + ': ' + why, true);
    document.body.dataset.session = 'refused';
  }

  // The script read, the pictures given; played when nothing is missing.
  function play(name, text) {
    const error = call('WebSessionRead', [text], [], true);
    if (error) {
      return refuse(name, error);
    }
    const missing = Module._WebSessionMissing();
    if (missing > 0) {
      const wanted = UTF8ToString(Module._WebSessionMissingName(0));
      say(name + ' needs the picture ' + wanted + ': open it (Open a picture...) and it plays',
          true);
      document.body.dataset.session = 'needs-picture';
      offerPicture(wanted);
      return;
    }
    start(name);
  }

  function start(name) {
    opening = name;
    document.body.dataset.session = 'playing';
    say('playing ' + name + '...');
    Module._WebSessionPlay();
    AffineProgram.wake();
  }

  const needBox = document.getElementById('session-needs');
  function offerPicture(wanted) {
    if (needBox) {
      document.getElementById('session-needs-name').textContent = wanted;
      needBox.hidden = false;
    }
  }

  function tookPicture() {
    if (needBox) {
      needBox.hidden = true;
    }
    if (!AffineProgram.ready() || document.body.dataset.session !== 'needs-picture') {
      return false;
    }
    if (Module._WebSessionMissing() > 0) {
      const wanted = UTF8ToString(Module._WebSessionMissingName(0));
      say('now the picture ' + wanted, true);
      offerPicture(wanted);
      return true;
    }
    start('the link\'s session');
    return true;
  }

  function isSessionFile(file) {
    return /\.(keys|zip)$/i.test(file.name);
  }

  async function open(file) {
    if (!AffineProgram.ready() || !file) {
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    Module._WebSessionBegin();
    if (!AffineZip.isZip(bytes)) {
      return play(file.name, new TextDecoder().decode(bytes));
    }
    let files;
    try {
      files = await AffineZip.read(bytes);
    } catch (e) {
      return refuse(file.name, e.message);
    }
    const scripts = files.filter(function (f) { return /\.keys$/i.test(f.name); });
    if (scripts.length !== 1) {
      return refuse(file.name, scripts.length === 0 ? 'no .keys file in the zip'
                                                    : 'more than one .keys file in the zip');
    }
    // The pictures are named relative to the script's folder in the zip.
    const folder = scripts[0].name.slice(0, scripts[0].name.lastIndexOf('/') + 1);
    for (const f of files) {
      if (f !== scripts[0] && f.name.startsWith(folder)) {
        const at = Module._malloc(Math.max(1, f.bytes.length));
        if (at === 0) {
          return refuse(file.name, f.name + ': not enough memory for the picture');
        }
        HEAPU8.set(f.bytes, at);
        const error = call('WebSessionGive', [f.name.slice(folder.length)], [at, f.bytes.length],
                           true);
        Module._free(at);
        if (error && /\.pcx$/i.test(f.name)) {
          return refuse(file.name, error);
        }
      }
    }
    const text = new TextDecoder().decode(scripts[0].bytes);
    const error = call('WebSessionRead', [text], [], true);
    if (error) {
      return refuse(file.name, error);
    }
    if (Module._WebSessionMissing() > 0) {
      return refuse(file.name, 'picture ' + UTF8ToString(Module._WebSessionMissingName(0)) +
                    ': not in the zip');
    }
    start(file.name);
  }

  // A link's session, once the program waits for its first key.
  async function openLink() {
    const fragment = location.hash;
    if (!fragment.startsWith(kFragment)) {
      return;
    }
    let text;
    try {
      const bytes = await AffineZip.inflate(unbase64url(fragment.slice(kFragment.length)));
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      say('the link\'s session cannot be read (the address is cut or damaged); ' +
          'starting without it', true);
      document.body.dataset.session = 'refused';
      return;
    }
    Module._WebSessionBegin();
    play('the link\'s session', text);
  }
  (function whenWaiting() {
    if (AffineProgram.ready() && document.body.dataset.state === 'waiting') {
      openLink();
    } else {
      setTimeout(whenWaiting, 20);
    }
  })();

  // Before keys.js's listener: these keys are the page's, never the program's.
  window.addEventListener('keydown', function (event) {
    if (!event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    const isUndo = event.code === 'KeyZ' && !event.shiftKey;
    const isRedo = event.code === 'KeyY' || (event.code === 'KeyZ' && event.shiftKey);
    if (isUndo || isRedo) {
      event.preventDefault();
      event.stopImmediatePropagation();
      undo(isUndo);
    }
  }, true);

  function button(id, action) {
    const element = document.getElementById(id);
    if (element) {
      element.addEventListener('click', function (event) {
        event.currentTarget.blur();
        action();
      });
    }
  }
  button('undo', function () { undo(true); });
  button('redo', function () { undo(false); });
  // Undo and Redo can be pressed only when there is something to undo or
  // redo: looked up at each of the program's key waits.
  const undoButton = document.getElementById('undo');
  const redoButton = document.getElementById('redo');
  new MutationObserver(function () {
    if (document.body.dataset.state !== 'waiting' || !AffineProgram.ready()) {
      return;
    }
    const moments = Module._WebSessionMoments();
    if (undoButton) {
      undoButton.disabled = (moments & 1) === 0;
    }
    if (redoButton) {
      redoButton.disabled = (moments & 2) === 0;
    }
  }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
  button('save-session', save);
  button('share-link', link);
  button('record-movie', recordMovie);
  const chooser = document.getElementById('open-session');
  if (chooser) {
    chooser.addEventListener('change', function () {
      const file = chooser.files[0];
      chooser.value = '';
      chooser.blur();
      open(file);
    });
  }

  const pictureChooser = document.getElementById('session-picture');
  if (pictureChooser) {
    pictureChooser.addEventListener('change', function () {
      const file = pictureChooser.files[0];
      pictureChooser.value = '';
      pictureChooser.blur();
      AffinePictures.open(file);
    });
  }

  window.affineDemo.session = {
    script: function () { return script(''); },
    save: save,
    link: link,
    get lastLink() { return lastLink; },
    recordMovie: recordMovie,
    get lastMovie() { return lastMovie; },
  };

  // The name of the picture opened next, for the session's script (cut to
  // fit the program's buffer; the script keeps only its plain letters).
  function pictureName(name) {
    const at = Module._WebPictureNameBuffer();
    const bytes = new TextEncoder().encode(name).subarray(0, Module._WebPictureNameBytes() - 1);
    HEAPU8.set(bytes, at);
    HEAPU8[at + bytes.length] = 0;
    Module._WebPictureName();
  }

  return { note: note, pictureName: pictureName, movieMade: movieMade,
           isSessionFile: isSessionFile, open: open, tookPicture: tookPicture };
})();

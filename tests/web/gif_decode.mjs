// An animated GIF read back for the web tests, written from the format
// alone (no GIF library of the page's or the runner's): every image
// composed over the ones before, as a viewer shows it, its delay, and the
// loop extension. Throws on anything malformed.
//
//   decodeGif(bytes) -> { width, height, loops, frames: [{ rgb, delayCs }] }
//   rgb: width * height * 3 bytes, the picture as shown after that image.

function lzwDecode(data, minCodeSize, count) {
  const out = new Uint8Array(count);
  const clear = 1 << minCodeSize;
  const end = clear + 1;
  let size = minCodeSize + 1;
  let prefixes = [];
  let suffixes = [];
  let firsts = [];
  let next = end + 1;
  let previous = -1;
  let written = 0;
  let bits = 0;
  let word = 0;
  const stack = [];
  const reset = () => {
    size = minCodeSize + 1;
    next = end + 1;
    previous = -1;
    prefixes = [];
    suffixes = [];
    firsts = [];
  };
  for (let i = 0; ; ) {
    while (bits < size) {
      if (i >= data.length) throw new Error('image data ends without its end code');
      word |= data[i++] << bits;
      bits += 8;
    }
    const code = word & ((1 << size) - 1);
    word >>>= size;
    bits -= size;
    if (code === clear) {
      reset();
      continue;
    }
    if (code === end) break;
    const known = code < clear || code < next;
    if (!known && (code !== next || previous < 0)) throw new Error(`bad code ${code}`);
    let c = known ? code : previous;
    stack.length = 0;
    if (!known) stack.push(firsts[previous] ?? previous);
    while (c >= clear) {
      stack.push(suffixes[c]);
      c = prefixes[c];
    }
    stack.push(c);
    const first = c;
    for (let k = stack.length - 1; k >= 0; --k) {
      if (written >= count) throw new Error('more pixels than the image holds');
      out[written++] = stack[k];
    }
    if (previous >= 0 && next < 4096) {
      prefixes[next] = previous;
      suffixes[next] = first;
      firsts[next] = previous < clear ? previous : firsts[previous];
      next += 1;
      if (next === 1 << size && size < 12) size += 1;
    }
    previous = code;
  }
  if (written !== count) throw new Error(`${written} pixels for ${count}`);
  return out;
}

export function decodeGif(bytes) {
  const u16 = (at) => bytes[at] | (bytes[at + 1] << 8);
  const header = String.fromCharCode(...bytes.subarray(0, 6));
  if (header !== 'GIF89a' && header !== 'GIF87a') throw new Error(`not a GIF: ${header}`);
  const width = u16(6);
  const height = u16(8);
  let at = 13;
  let global = null;
  if (bytes[10] & 0x80) {
    const n = 2 << (bytes[10] & 7);
    global = bytes.subarray(at, at + 3 * n);
    at += 3 * n;
  }
  const shown = new Uint8Array(width * height * 3);
  const frames = [];
  let loops = false;
  let delayCs = 0;
  const blocks = () => {
    const parts = [];
    for (;;) {
      const n = bytes[at++];
      if (n === undefined) throw new Error('the file ends inside a block');
      if (n === 0) break;
      parts.push(bytes.subarray(at, at + n));
      at += n;
    }
    return parts;
  };
  for (;;) {
    const kind = bytes[at++];
    if (kind === 0x3b) break;
    if (kind === 0x21) {
      const label = bytes[at++];
      const parts = blocks();
      if (label === 0xf9) delayCs = parts[0][1] | (parts[0][2] << 8);
      if (label === 0xff && String.fromCharCode(...parts[0]) === 'NETSCAPE2.0') loops = true;
      continue;
    }
    if (kind !== 0x2c) throw new Error(`unknown block 0x${kind?.toString(16)} at ${at - 1}`);
    const left = u16(at);
    const top = u16(at + 2);
    const w = u16(at + 4);
    const h = u16(at + 6);
    const flags = bytes[at + 8];
    at += 9;
    let table = global;
    if (flags & 0x80) {
      const n = 2 << (flags & 7);
      table = bytes.subarray(at, at + 3 * n);
      at += 3 * n;
    }
    if (left + w > width || top + h > height) throw new Error('an image outside the screen');
    const minCodeSize = bytes[at++];
    const data = Buffer.concat(blocks());
    const pixels = lzwDecode(data, minCodeSize, w * h);
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const c = pixels[y * w + x];
        const to = ((top + y) * width + left + x) * 3;
        shown.set(table.subarray(c * 3, c * 3 + 3), to);
      }
    }
    frames.push({ rgb: shown.slice(), delayCs });
  }
  return { width, height, loops, frames };
}

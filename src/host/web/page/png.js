// The screenshot as a file: an 8-bit palette PNG, each pixel its colour
// number, the palette the colours, pHYs the pixel's shape, as the window
// saves its screenshots. Typed arrays and the platform's deflate
// (CompressionStream) alone, so that node runs it as the page does
// (tests/web/png_test.mjs).
//
//   AffinePng.palettePng(shot) -> Promise of the file's bytes (Uint8Array)
//   shot: { width, height, aspectX, aspectY, palette, pixels }: palette
//   holds red, green, blue for each colour number; pixels one colour
//   number a byte, row by row from the top.
var AffinePng = (function () {
  'use strict';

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

  async function palettePng(shot) {
    const width = shot.width;
    const height = shot.height;
    const rows = new Uint8Array((width + 1) * height);  // filter byte 0, then the row
    for (let y = 0; y < height; ++y) {
      rows.set(shot.pixels.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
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
    physicalView.setUint32(0, shot.aspectY);
    physicalView.setUint32(4, shot.aspectX);
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    const parts = [signature, chunk('IHDR', header), chunk('PLTE', shot.palette),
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

  return { palettePng: palettePng };
})();

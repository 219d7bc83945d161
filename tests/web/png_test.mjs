// The page's PNG encoder (src/host/web/page/png.js, as the page loads it)
// under node: each file it makes, read back chunk by chunk with node's own
// zlib, is an 8-bit palette PNG of the colour numbers, the palette and the
// pixel shape it was given, every chunk's length and CRC right.
//
//   node png_test.mjs PNG_JS
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';
import zlib from 'node:zlib';

const script = process.argv[2];
vm.runInThisContext(fs.readFileSync(script, 'utf8'), { filename: script });
const { palettePng } = globalThis.AffinePng;

// The chunks of a PNG file in order, each checked against its CRC.
function chunksOf(file) {
  assert.deepEqual([...file.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'signature');
  const chunks = [];
  for (let at = 8; at < file.length;) {
    assert.ok(at + 12 <= file.length, `a chunk cut short at ${at}`);
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const data = file.subarray(at + 8, at + 8 + length);
    assert.equal(file.readUInt32BE(at + 8 + length), zlib.crc32(file.subarray(at + 4, at + 8 + length)),
                 `${type}'s CRC`);
    chunks.push({ type, data });
    at += 12 + length;
  }
  return chunks;
}

// A screen's worth of colour numbers, every number in every part.
function shotOf(width, height, aspectX, aspectY) {
  const palette = new Uint8Array(48);
  for (let i = 0; i < 48; ++i) {
    palette[i] = (i * 37 + 11) & 0xFF;
  }
  const pixels = new Uint8Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    pixels[i] = (i * 7 + Math.floor(i / width) * 3) % 16;
  }
  return { width, height, aspectX, aspectY, palette, pixels };
}

const cases = [
  ['text mode, narrow pixels', shotOf(720, 400, 20, 27)],
  ['graphics mode, square pixels', shotOf(640, 480, 1, 1)],
  ['one pixel', shotOf(1, 1, 1, 1)],
  ['odd sides, wide pixels', shotOf(3, 5, 6, 5)],
];

let failed = 0;
for (const [name, shot] of cases) {
  try {
    const file = Buffer.from(await palettePng(shot));
    const chunks = chunksOf(file);
    assert.deepEqual(chunks.map((c) => c.type), ['IHDR', 'PLTE', 'pHYs', 'IDAT', 'IEND']);
    const header = chunks[0].data;
    assert.equal(header.length, 13);
    assert.equal(header.readUInt32BE(0), shot.width, 'width');
    assert.equal(header.readUInt32BE(4), shot.height, 'height');
    // 8 bits, palette colour, deflate, adaptive filtering, no interlace.
    assert.deepEqual([...header.subarray(8)], [8, 3, 0, 0, 0], 'depth, colour type, methods');
    assert.deepEqual([...chunks[1].data], [...shot.palette], 'palette');
    // Pixels per unit across and down, the unit unknown: a narrow pixel
    // (aspect x below y) puts more across.
    const shape = chunks[2].data;
    assert.equal(shape.length, 9);
    assert.deepEqual([shape.readUInt32BE(0), shape.readUInt32BE(4), shape[8]],
                     [shot.aspectY, shot.aspectX, 0], 'pixel shape');
    const rows = zlib.inflateSync(chunks[3].data);
    assert.equal(rows.length, (shot.width + 1) * shot.height, 'the rows inflated');
    for (let y = 0; y < shot.height; ++y) {
      const row = rows.subarray(y * (shot.width + 1), (y + 1) * (shot.width + 1));
      assert.equal(row[0], 0, `row ${y}'s filter`);
      assert.deepEqual(row.subarray(1), Buffer.from(shot.pixels.subarray(y * shot.width, (y + 1) * shot.width)),
                       `row ${y}'s colour numbers`);
    }
    assert.equal(chunks[4].data.length, 0, 'IEND is empty');
    console.log(`ok   ${name}`);
  } catch (e) {
    failed += 1;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
process.exitCode = failed === 0 ? 0 : 1;

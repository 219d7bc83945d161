// Zips as saved sessions use them: a writer (each file deflated by the
// browser's CompressionStream, or stored when that is no smaller) and a
// reader of stored and deflated entries, both over whole files in memory.
// Only what a session needs: no zip64, no encryption, no multi-disk.
//
//   AffineZip.write([{ name, bytes }]) -> Promise<Uint8Array>
//   AffineZip.read(bytes) -> Promise<[{ name, bytes }]>, or throws why
//   AffineZip.isZip(bytes), AffineZip.deflate(bytes), AffineZip.inflate(bytes)
var AffineZip = (function () {
  'use strict';

  const kLocal = 0x04034b50;
  const kCentral = 0x02014b50;
  const kEnd = 0x06054b50;
  const kMaxEntryBytes = 512 * 1024 * 1024;  // as the window takes from a zip

  const crcTable = (function () {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      }
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) {
      c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
  }

  async function through(stream, bytes) {
    const out = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(out).arrayBuffer());
  }

  function deflate(bytes) { return through(new CompressionStream('deflate-raw'), bytes); }
  function inflate(bytes) { return through(new DecompressionStream('deflate-raw'), bytes); }

  function isZip(bytes) {
    return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 &&
           bytes[3] === 4;
  }

  async function write(files) {
    const parts = [];
    const central = [];
    let offset = 0;
    for (const file of files) {
      const name = new TextEncoder().encode(file.name);
      const packed = await deflate(file.bytes);
      const stored = packed.length >= file.bytes.length;
      const data = stored ? file.bytes : packed;
      const crc = crc32(file.bytes);
      const header = new DataView(new ArrayBuffer(30));
      header.setUint32(0, kLocal, true);
      header.setUint16(4, 20, true);             // version needed: 2.0
      header.setUint16(6, 0x0800, true);         // names in UTF-8
      header.setUint16(8, stored ? 0 : 8, true);
      header.setUint16(12, 0x21, true);          // 1980-01-01: no clock in a saved session
      header.setUint32(14, crc, true);
      header.setUint32(18, data.length, true);
      header.setUint32(22, file.bytes.length, true);
      header.setUint16(26, name.length, true);
      const entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, kCentral, true);
      entry.setUint16(4, 20, true);
      entry.setUint16(6, 20, true);
      for (let k = 6; k < 28; ++k) {
        entry.setUint8(k + 2, header.getUint8(k));
      }
      entry.setUint32(42, offset, true);
      parts.push(new Uint8Array(header.buffer), name, data);
      central.push(new Uint8Array(entry.buffer), name);
      offset += 30 + name.length + data.length;
    }
    const centralBytes = central.reduce(function (n, part) { return n + part.length; }, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, kEnd, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralBytes, true);
    end.setUint32(16, offset, true);
    return new Uint8Array(await new Blob(parts.concat(central, [new Uint8Array(end.buffer)]))
                            .arrayBuffer());
  }

  async function read(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let end = -1;
    for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 65535); --at) {
      if (view.getUint32(at, true) === kEnd) {
        end = at;
        break;
      }
    }
    if (end < 0) {
      throw new Error('not a zip file (no end of its directory)');
    }
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const files = [];
    for (let i = 0; i < count; ++i) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== kCentral) {
        throw new Error('a damaged zip file (its directory)');
      }
      const method = view.getUint16(at + 10, true);
      const crc = view.getUint32(at + 16, true);
      const packedSize = view.getUint32(at + 20, true);
      const size = view.getUint32(at + 24, true);
      const nameLength = view.getUint16(at + 28, true);
      const extraLength = view.getUint16(at + 30, true);
      const commentLength = view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
      at += 46 + nameLength + extraLength + commentLength;
      if (name.endsWith('/')) {
        continue;
      }
      if (size > kMaxEntryBytes) {
        throw new Error(name + ': larger than ' + (kMaxEntryBytes >> 20) + ' MiB');
      }
      if (local + 30 > bytes.length || view.getUint32(local, true) !== kLocal) {
        throw new Error('a damaged zip file (' + name + ')');
      }
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      if (start + packedSize > bytes.length) {
        throw new Error('a damaged zip file (' + name + ' cut short)');
      }
      const packed = bytes.subarray(start, start + packedSize);
      let data;
      if (method === 0) {
        data = packed;
      } else if (method === 8) {
        try {
          data = await inflate(packed);
        } catch (e) {
          throw new Error('a damaged zip file (' + name + ')');
        }
      } else {
        throw new Error(name + ': packed in a way this page does not read (method ' + method + ')');
      }
      if (data.length !== size || crc32(data) !== crc) {
        throw new Error('a damaged zip file (' + name + ': its check fails)');
      }
      files.push({ name: name, bytes: data });
    }
    return files;
  }

  return { write: write, read: read, isZip: isZip, deflate: deflate, inflate: inflate,
           crc32: crc32 };
})();
